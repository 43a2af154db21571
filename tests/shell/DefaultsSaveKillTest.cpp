// Kills of the defaults form's save where it rewrites TARSEN.DEF in place
// (the directory takes no new entry, a user who is not root may still write
// the file): at its cut, and at random moments. Whatever moment a kill meets,
// the file holds the old settings, or the new followed by nothing but blank
// lines, and starts the program with them.
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/FaultInjection.h"
#include "shell/DefaultsForm.h"
#include "shell/StartUp.h"
#include "tests/support/DriveConfig.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"
#include "tests/support/ProgramHarness.h"

namespace tarsen {
namespace {

using Values = std::vector<std::string>;

// Each longer than the other's line for line, so that one written over the
// other leaves a tail of it.
const Values LongValues = {"C:\\A\\RATHER\\LONG\\PATH\\TO\\LIBRARIES", "3", "A-LONGER.LST", "LPT1",
                           "C:\\SCREEN\\IMAGES"};
const Values ShortValues = {"B", "2", "B.LST", "", "X"};

std::string fileOf(const Values& values) {
    std::string content;
    for (const std::string& value : values) content += value + "\r\n";
    return content;
}

// Whether content is the values' file followed by nothing but blank lines (a
// blank where the padding's length is odd, then CR LF pairs), or by nothing.
bool isFileOfValuesAndBlankLines(const std::string& content, const Values& values) {
    const std::string file = fileOf(values);
    if (content.compare(0, file.size(), file) != 0) return false;
    std::string padding = content.substr(file.size());
    if (padding.size() % 2 != 0) {
        if (padding.front() != ' ') return false;
        padding.erase(0, 1);
    }
    for (std::size_t pair = 0; pair < padding.size(); pair += 2)
        if (padding.compare(pair, 2, "\r\n") != 0) return false;
    return true;
}

// The settings the program starts with from the directory's TARSEN.DEF, or
// none when the start reports an error instead.
std::optional<Values> settingsAtStart(const std::filesystem::path& directory) {
    dos::MemoryBackend backend;  // no keys: a report waits for one
    dos::Console console(backend, dos::test_support::driveConfigAt(directory));
    Program program(console);
    try {
        START1(program);
    } catch (const dos::ScriptExhausted&) {
        return std::nullopt;
    }
    const Settings& s = program.settings;
    return Values{s.DEFPATH_QLB, s.DEFOUT_DEVICE, s.DEFOUT_FILE_NAME, s.LINEPRNT_NUM, s.OVL_PATH};
}

// In a child process, as the user given: the form filled and saved again and
// again, the two sets of values in turn. A byte on ready says the first save is
// done; a save that fails ends the process with status 1.
[[noreturn]] void saveWithoutEnd(const std::filesystem::path& directory, uid_t user, gid_t group, int ready) {
    if (geteuid() == 0 && (setgid(group) != 0 || setuid(user) != 0)) _exit(3);
    try {
        dos::MemoryBackend backend;
        dos::Console console(backend, dos::test_support::driveConfigAt(directory));
        Program program(console);
        for (bool shortValues = true;; shortValues = !shortValues) {
            for (const std::string& value : shortValues ? ShortValues : LongValues) backend.type(value + "\r");
            SET_GLOBAL_OPTIONS(program);
            if (ready >= 0) {
                if (write(ready, "s", 1) != 1) _exit(4);
                close(ready);
                ready = -1;
            }
        }
    } catch (...) {
        _exit(1);
    }
}

// In a child process: the form filled with the short values and saved in
// place over the long ones, the cut failing; the child stops itself while
// the save's report waits for a key, the file as the cut found it.
[[noreturn]] void saveStoppedAtTheCut(const std::filesystem::path& directory) {
    try {
        fixtures::RecordingBackend backend;
        dos::Console console(backend, dos::test_support::driveConfigAt(directory));
        Program program(console);
        int entryKeys = 0;
        for (const std::string& value : ShortValues) {
            backend.type(value + "\r");
            entryKeys += static_cast<int>(value.size()) + 1;
        }
        backend.type("k");
        backend.afterKey = [&](int key) {
            if (key == entryKeys) {
                console.faults().failOn(dos::HostOperation::Open, 1, EACCES);  // no new entry beside it
                console.faults().failOn(dos::HostOperation::Truncate, 1, EIO);
            }
            if (key == entryKeys + 1) raise(SIGSTOP);
        };
        SET_GLOBAL_OPTIONS(program);
    } catch (...) {
    }
    _exit(1);
}

TEST(DefaultsSave, AKillAtTheCutLeavesTheNewSettingsFollowedByBlankLinesOnly) {
    dos::test_support::TemporaryDirectory directory;
    const std::string before = fileOf(LongValues);
    dos::test_support::writeHostFile(directory.path() / "TARSEN.DEF", before);
    dos::test_support::writeHostFile(directory.path() / "DEFSET.OVL", fixtures::screenImageOf('D'));
    const struct stat original = [&] {
        struct stat status {};
        EXPECT_EQ(stat((directory.path() / "TARSEN.DEF").c_str(), &status), 0);
        return status;
    }();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) saveStoppedAtTheCut(directory.path());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    const bool stopped = WIFSTOPPED(status);
    ::kill(child, SIGKILL);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(stopped) << "the save never reached its cut: status " << status;

    const std::string left = dos::test_support::readHostFile(directory.path() / "TARSEN.DEF");
    EXPECT_EQ(left.size(), before.size());
    EXPECT_TRUE(isFileOfValuesAndBlankLines(left, ShortValues)) << "left \"" << left << "\"";
    EXPECT_EQ(settingsAtStart(directory.path()), ShortValues);
    struct stat after {};
    ASSERT_EQ(stat((directory.path() / "TARSEN.DEF").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, original.st_ino);  // written in place
}

TEST(DefaultsSave, KillsAtRandomMomentsOfTheInPlaceSaveLeaveTheOldSettingsOrTheNew) {
    const bool root = geteuid() == 0;
    const passwd* nobody = getpwnam("nobody");
    if (root && nobody == nullptr) GTEST_SKIP() << "no user \"nobody\" to save as, and root writes anywhere";
    // Root may add an entry to any directory; the save runs as a user who may not.
    const uid_t user = root ? nobody->pw_uid : geteuid();
    const gid_t group = root ? nobody->pw_gid : getegid();

    dos::test_support::TemporaryDirectory parent;
    const std::filesystem::path directory = parent.path() / "locked";
    std::filesystem::create_directory(directory);
    dos::test_support::writeHostFile(directory / "TARSEN.DEF", fileOf(LongValues));
    dos::test_support::writeHostFile(directory / "DEFSET.OVL", fixtures::screenImageOf('D'));
    ASSERT_EQ(chown((directory / "TARSEN.DEF").c_str(), user, group), 0);
    ASSERT_EQ(chmod((directory / "TARSEN.DEF").c_str(), 0644), 0);
    ASSERT_EQ(chmod(directory.c_str(), 0555), 0);
    ASSERT_EQ(chmod(parent.path().c_str(), 0755), 0);
    struct stat before {};
    ASSERT_EQ(stat((directory / "TARSEN.DEF").c_str(), &before), 0);

    std::mt19937 random(std::random_device{}());
    // A save takes some tens of microseconds: the kills fall across many.
    std::uniform_int_distribution<int> microseconds(0, 3000);
    for (int kill = 0; kill < 100; ++kill) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            saveWithoutEnd(directory, user, group, ready[1]);
        }
        close(ready[1]);
        char byte = 0;
        const bool saved = read(ready[0], &byte, 1) == 1;
        close(ready[0]);
        if (saved) usleep(static_cast<useconds_t>(microseconds(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(saved && WIFSIGNALED(status)) << "the save itself failed: status " << status;

        const std::string left = dos::test_support::readHostFile(directory / "TARSEN.DEF");
        EXPECT_TRUE(isFileOfValuesAndBlankLines(left, LongValues) || isFileOfValuesAndBlankLines(left, ShortValues))
            << "kill " << kill << " left TARSEN.DEF as \"" << left << "\"";
        const std::optional<Values> started = settingsAtStart(directory);
        EXPECT_TRUE(started == LongValues || started == ShortValues) << "kill " << kill;
    }
    struct stat after {};
    ASSERT_EQ(stat((directory / "TARSEN.DEF").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);  // written in place every time
    EXPECT_EQ(after.st_uid, user);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DEFSET.OVL", "TARSEN.DEF"}));
    chmod(directory.c_str(), 0755);
}

}  // namespace
}  // namespace tarsen
