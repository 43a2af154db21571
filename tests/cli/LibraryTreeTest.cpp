// A tree's libraries in walk order, its directories listed on a crew first:
// the same order on one thread and on many, and the same when the budget of
// held entries is spent at once and every directory is listed again as the
// walk comes to it; likewise the steps of the directories a command names.
// A directory that cannot be read is told apart (as root; tests/cli/WalkTest.cpp
// runs one as an ordinary user).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/schedule/WorkCrew.h"
#include "cli/walk/LibraryTree.h"
#include "cli/walk/LibraryWalk.h"
#include "tests/support/HostFiles.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::cli {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> walked(LibraryTree& tree) {
    std::vector<std::string> paths;
    while (std::optional<std::string> path = tree.next()) paths.push_back(*path);
    return paths;
}

TEST(LibraryTree, WalksInByteOrderOfThePathsWithOrWithoutTheEntriesHeld) {
    const dos::test_support::TemporaryDirectory directory;
    const fs::path root = directory.path() / "t";
    for (const char* made : {"a", "a/b", "a-b", "a0", ".hidden", "z/y/x"}) fs::create_directories(root / made);
    for (const char* file : {"a.qlb", "a/b.QLB", "a/b/c.qlb", "a-b/d.qlb", "a0/e.qlb", "a.zip", ".hidden/f.qlb",
                             "z/y/x/g.qlb", "z/notes.txt", "z/Z.QLB"})
        fixtures::writeFile((root / file).string(), "bytes");
    const std::string top = root.string();
    const std::vector<std::string> expected{top + "/a-b/d.qlb", top + "/a.qlb",      top + "/a.zip",
                                            top + "/a/b.QLB",   top + "/a/b/c.qlb",  top + "/a0/e.qlb",
                                            top + "/z/Z.QLB",   top + "/z/y/x/g.qlb"};
    for (const unsigned threads : {1u, 4u}) {
        for (const std::size_t held : {LibraryTree::HeldEntriesMost, std::size_t{0}, std::size_t{3}}) {
            SCOPED_TRACE("threads " + std::to_string(threads) + ", entries held " + std::to_string(held));
            WorkCrew crew(threads);
            LibraryTree tree(top, crew, held);
            EXPECT_TRUE(tree.unreadable().empty());
            EXPECT_EQ(walked(tree), expected);
        }
    }
}

TEST(LibraryTree, ARootThatIsNoDirectoryIsUnreadableAndHoldsNothing) {
    const dos::test_support::TemporaryDirectory directory;
    fixtures::writeFile((directory.path() / "plain.qlb").string(), "bytes");
    WorkCrew crew(4);
    for (const std::string root : {directory.path() / "plain.qlb", directory.path() / "missing"}) {
        SCOPED_TRACE(root);
        LibraryTree tree(root, crew);
        const std::vector<UnreadableDirectory> unreadable = tree.unreadable();
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0].path, root);
        EXPECT_FALSE(unreadable[0].sentence.empty());
        EXPECT_FALSE(tree.next());
    }
}

// The steps of named directories, listed a run at a time: the same with
// their libraries held or listed again when the walk comes to each.
TEST(WalkSteps, OfNamedDirectoriesAreTheSameWithOrWithoutTheirLibrariesHeld) {
    const dos::test_support::TemporaryDirectory directory;
    const fs::path root = directory.path();
    for (const char* made : {"one", "two", "two/below"}) fs::create_directories(root / made);
    for (const char* file : {"one/B.QLB", "one/a.qlb", "two/C.QLB", "two/below/D.QLB", "two/x.zip"})
        fixtures::writeFile((root / file).string(), "bytes");
    const std::vector<std::string> named{(root / "one").string(), (root / "missing").string(), (root / "two").string()};
    const auto steps = [&](std::size_t held) {
        WorkCrew crew(4);
        WalkSteps walk(named, WalkReach::Directory, crew, held);
        std::vector<std::string> shown;
        while (std::optional<WalkStep> step = walk.next())
            shown.push_back(step->kind == WalkStep::Kind::Unreadable ? "unreadable " + step->path : step->path);
        return shown;
    };
    const std::vector<std::string> expected{named[0] + "/B.QLB", named[0] + "/a.qlb", "unreadable " + named[1],
                                            named[2] + "/C.QLB", named[2] + "/x.zip"};
    EXPECT_EQ(steps(LibraryTree::HeldEntriesMost), expected);
    EXPECT_EQ(steps(0), expected);
    EXPECT_EQ(steps(2), expected);
}

}  // namespace
}  // namespace tarsen::cli
