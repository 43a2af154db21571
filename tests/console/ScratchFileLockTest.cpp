#include "console/files/ScratchFileLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "console/Console.h"
#include "host/UniqueFd.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"

namespace dos {
namespace {

using test_support::TemporaryDirectory;
using test_support::errorOf;

// Lets a test act, as another program would, while the console waits.
class WaitingBackend : public MemoryBackend {
public:
    void readKeys(std::deque<Key>& queue, std::chrono::milliseconds maxWait) override {
        ++reads;
        if (whileWaiting) whileWaiting();
        MemoryBackend::readKeys(queue, maxWait);
    }
    int reads = 0;
    std::function<void()> whileWaiting;
};

// Drive C: is a temporary directory, C:\WORK the current directory.
class ScratchFileLockTest : public testing::Test {
protected:
    ScratchFileLockTest() {
        std::filesystem::create_directory(root.path() / "WORK");
        config.drives = "C=" + root.path().string();
        config.currentDirectory = root / "WORK";
        console = std::make_unique<Console>(backend, config);
    }

    // Another program's hold on the lock: a lock of the directory's own.
    UniqueFd lockOf(const std::string& directory) {
        UniqueFd held(open(directory.c_str(), O_RDONLY | O_DIRECTORY));
        EXPECT_TRUE(held);
        if (flock(held.get(), LOCK_EX | LOCK_NB) != 0) return UniqueFd();
        return held;
    }

    TemporaryDirectory root;
    HostConfig config;
    WaitingBackend backend;
    std::unique_ptr<Console> console;
};

TEST_F(ScratchFileLockTest, AnotherHoldersLockIsWaitedForAndKeysTypedMeanwhileStay) {
    UniqueFd other = lockOf(root / "WORK");
    ASSERT_TRUE(other);
    backend.type("ab");
    backend.whileWaiting = [&] {
        if (backend.reads == 5) other.reset();  // the other listing has erased its file
    };
    ScratchFileLock lock = console->LockScratchFile("temp.$$$");
    EXPECT_TRUE(lock.held());
    EXPECT_GE(backend.reads, 5);
    // Held now: nobody else has it, the file itself was not made, and the
    // keys are still there for the next wait.
    EXPECT_FALSE(lockOf(root / "WORK"));
    EXPECT_FALSE(std::filesystem::exists(root / "WORK/temp.$$$"));
    backend.whileWaiting = nullptr;
    EXPECT_EQ(console->PollKey(), "a");
    EXPECT_EQ(console->PollKey(), "b");

    lock = ScratchFileLock();
    EXPECT_TRUE(lockOf(root / "WORK"));
}

TEST_F(ScratchFileLockTest, TheLockIsTheDirectorysThatHoldsTheName) {
    std::filesystem::create_directory(root.path() / "OTHER");
    UniqueFd other = lockOf(root / "OTHER");
    ASSERT_TRUE(other);
    // Another directory's scratch file is no reason to wait.
    EXPECT_TRUE(console->LockScratchFile("temp.$$$").held());
    EXPECT_EQ(backend.reads, 0);
    {
        const ScratchFileLock here = console->LockScratchFile("C:\\WORK\\TEMP.$$$");
        EXPECT_FALSE(lockOf(root / "WORK"));
    }
    EXPECT_TRUE(lockOf(root / "WORK"));
    EXPECT_EQ(errorOf([&] { console->LockScratchFile("C:\\NOWHERE\\temp.$$$"); }), 76);
    EXPECT_EQ(errorOf([&] { console->LockScratchFile("Q:temp.$$$"); }), 68);
}

TEST_F(ScratchFileLockTest, TheBreakKeyEndsAWaitThatCouldLast) {
    UniqueFd other = lockOf(root / "WORK");
    ASSERT_TRUE(other);
    backend.pressAfterPolls(BreakKey, 20);
    backend.type(" ");
    try {
        console->LockScratchFile("temp.$$$");
        ADD_FAILURE() << "the wait ended without the break key";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.status(), 130);
    }
    EXPECT_EQ(console->screen().at(1, 1).character, '*');  // "*Break*"
}

}  // namespace
}  // namespace dos
