// A tree's libraries in walk order, its directories listed on a scheduler first:
// the same order on one thread and on many, and the same when the budget of
// held entries is spent at once and every directory is listed again as the
// walk comes to it; which directories the budget holds; a directory listed
// again entered only by its name; likewise the steps of the directories a
// command names. A directory that cannot be read is told apart, in walk
// order (as root, by a path too long; tests/cli/WalkTest.cpp runs one as an
// ordinary user).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <optional>
#include <string>
#include <vector>

#include "cli/schedule/Scheduler.h"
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
            Scheduler scheduler(threads);
            LibraryTree tree(top, scheduler, held);
            EXPECT_TRUE(tree.unreadable().empty());
            EXPECT_EQ(walked(tree), expected);
        }
    }
}

TEST(LibraryTree, ARootThatIsNoDirectoryIsUnreadableAndHoldsNothing) {
    const dos::test_support::TemporaryDirectory directory;
    fixtures::writeFile((directory.path() / "plain.qlb").string(), "bytes");
    Scheduler scheduler(4);
    for (const std::string root : {directory.path() / "plain.qlb", directory.path() / "missing"}) {
        SCOPED_TRACE(root);
        LibraryTree tree(root, scheduler);
        const std::vector<UnreadableDirectory> unreadable = tree.unreadable();
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(unreadable[0].path, root);
        EXPECT_FALSE(unreadable[0].sentence.empty());
        EXPECT_FALSE(tree.next());
    }
}

TEST(LibraryTree, HoldsTheEntriesOfTheDirectoriesListedWithinItsBudgetAndListsTheRestAgain) {
    // Listed on one thread, in the order root, a, b: 2, 2 and 2 entries. A
    // library added once the tree is listed is walked only in a directory
    // listed again.
    const dos::test_support::TemporaryDirectory directory;
    const fs::path root = directory.path() / "t";
    for (const char* file : {"a/1.qlb", "a/2.qlb", "b/1.qlb", "b/2.qlb"}) {
        fs::create_directories((root / file).parent_path());
        fixtures::writeFile((root / file).string(), "bytes");
    }
    const std::string top = root.string();
    const auto walkedWithNew = [&](std::size_t held) {
        Scheduler scheduler(1);
        LibraryTree tree(top, scheduler, held);
        for (const char* file : {"a/3.qlb", "b/3.qlb"}) fixtures::writeFile((root / file).string(), "bytes");
        std::vector<std::string> news;
        for (const std::string& path : walked(tree))
            if (path.ends_with("/3.qlb")) news.push_back(path.substr(top.size() + 1));
        for (const char* file : {"a/3.qlb", "b/3.qlb"}) fs::remove(root / file);
        return news;
    };
    EXPECT_EQ(walkedWithNew(6), std::vector<std::string>{});
    EXPECT_EQ(walkedWithNew(5), std::vector<std::string>{"b/3.qlb"});
    EXPECT_EQ(walkedWithNew(4), std::vector<std::string>{"b/3.qlb"});
    EXPECT_EQ(walkedWithNew(3), (std::vector<std::string>{"a/3.qlb", "b/3.qlb"}));
    EXPECT_EQ(walkedWithNew(0), (std::vector<std::string>{"a/3.qlb", "b/3.qlb"}));
}

TEST(LibraryTree, ADirectoryListedAgainIsEnteredOnlyWhereTheListingMetItByName) {
    // Listed again as the walk comes to it, "p" holds "n" in place of "m":
    // "n", unknown to the tree's listing, is passed over, not taken for the
    // directory after it.
    const dos::test_support::TemporaryDirectory directory;
    const fs::path root = directory.path() / "t";
    for (const char* file : {"p/a/A.QLB", "p/m/M.QLB", "p/z/Z.QLB"}) {
        fs::create_directories((root / file).parent_path());
        fixtures::writeFile((root / file).string(), "bytes");
    }
    const std::string top = root.string();
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        Scheduler scheduler(threads);
        LibraryTree tree(top, scheduler, 0);
        fs::rename(root / "p/m", root / "p/n");
        EXPECT_EQ(walked(tree), (std::vector<std::string>{top + "/p/a/A.QLB", top + "/p/z/Z.QLB"}));
        fs::rename(root / "p/n", root / "p/m");
    }
}

TEST(LibraryTree, TellsItsUnreadableDirectoriesInTheOrderOfTheWalk) {
    // A root named by a path of 4,000 bytes ("t" and "/." over and over):
    // a directory below it with a long name has a path longer than the host
    // takes (File name too long), even to root.
    const dos::test_support::TemporaryDirectory directory;
    const fs::path root = directory.path() / "t";
    const std::string longName(120, 'L');
    const std::vector<std::string> unreadable{"d1/" + longName + "A", "d1/" + longName + "B", "d2/" + longName,
                                              "d2/s/" + longName, "d3/" + longName};
    for (const std::string& below : unreadable) fs::create_directories(root / below);
    fixtures::writeFile((root / "d2/s/S.QLB").string(), "bytes");
    std::string top = root.string();
    while (top.size() < 4'000) top += "/.";
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        Scheduler scheduler(threads);
        LibraryTree tree(top, scheduler);
        std::vector<std::string> told;
        for (const UnreadableDirectory& each : tree.unreadable()) {
            told.push_back(each.path.substr(top.size() + 1));
            EXPECT_EQ(each.sentence, std::error_code(ENAMETOOLONG, std::generic_category()).message());
        }
        EXPECT_EQ(told, unreadable);
        EXPECT_EQ(walked(tree), std::vector<std::string>{top + "/d2/s/S.QLB"});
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
        Scheduler scheduler(4);
        WalkSteps walk(named, WalkReach::Directory, scheduler, held);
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
