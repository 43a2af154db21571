// The command line itself: help, version, and the usage mistakes it answers
// with a short usage and status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/RunTarsen.h"
#include "tests/support/HostFiles.h"

namespace tarsen::fixtures {
namespace {

// The text counts only at the start of the output or right after a newline, not in the middle of a
// line. For "tarsen: ...\nusage: tarsen ..." the first test fails and the search for "\nusage:
// tarsen" succeeds.
bool hasLineStarting(const std::string& text, const std::string& start) {
    return text.starts_with(start) || text.find("\n" + start) != std::string::npos;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own temporary
// directory and no files left by another test.
class Directory : public testing::Test {
protected:
    Finished run(const std::vector<std::string>& args) { return runTarsen(args, "C", directory_.path()); }
    dos::test_support::TemporaryDirectory directory_;
};

TEST_F(Directory, HelpShortAndLongGoesToStandardOutput) {
    for (const char* flag : {"-h", "--help"}) {
        const Finished help = run({flag});
        EXPECT_EQ(help.status, 0) << flag;
        EXPECT_EQ(help.err, "") << flag;
        EXPECT_TRUE(help.out.starts_with("Usage: tarsen")) << help.out;
        for (const char* needed : {"symbols [--all] [--json] LIBRARY...", "libraries [--all] [--json] [DIRECTORY...]",
                                   "find [--json] NAME [PATH...]", "init [DIRECTORY]",
                                   "diff [--all] [--json] OLD NEW", "check [--json] PATH...",
                                   "info [--json] LIBRARY...", "need [--json] [--one] [--in PATH]... SOURCE...",
                                   "--in PATH", "--one",
                                   // the keys that leave, the files needed, the environment
                                   "0 leave", "Ctrl+C leaves from anywhere", "TARSEN.DEF", "cs.ovl", "hdr2.ovl",
                                   "main.ovl", "list.ovl", "DEFSET.OVL", "soreg.ovl", "TARSEN_DRIVES",
                                   "TARSEN_PRINTER", "COMSPEC",
                                   // standard input, whole names, paths that are not UTF-8
                                   "LIBRARY - is standard input", "read whole, up to 4096 bytes", "path_bytes",
                                   // every exit status
                                   " 0 ", "130", "129", " 2 ", "70", " 1 find found nothing",
                                   "diff a difference, check", "damage, need a name not found",
                                   "library listed was damaged", "output could not be written",
                                   // the names left out, the one shown blank
                                   "\"__\", \"$\", \"B$\" or \"b$\"", "40 bytes or more as a blank line"})
            EXPECT_NE(help.out.find(needed), std::string::npos) << flag << " lacks " << needed;
    }
    const Finished commandHelp = run({"find", "-h"});
    EXPECT_EQ(commandHelp.status, 0);
    EXPECT_TRUE(commandHelp.out.starts_with("Usage: tarsen"));
}

TEST_F(Directory, VersionNamesTheProgram) {
    const Finished version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    // The blank after the name matters: error messages start with "tarsen:" and would not pass.
    EXPECT_TRUE(version.out.starts_with("tarsen ")) << version.out;
    EXPECT_EQ(version.err, "");
}

// Output that cannot be written is said on standard error, status 2, as
// much for the help and the version as for a command's lines.
TEST_F(Directory, AFailedWriteIsSaid) {
    // The fixture's own run takes no setting, so this test calls runTarsen directly to pass the
    // full output along.
    RunSetting full;
    full.fullOutput = true;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"-h"}, {"find", "--help"}, {"--version"}, {"init"}}) {
        const Finished run = runTarsen(args, "C", directory_.path(), full);
        const std::string what = testing::PrintToString(args);
        EXPECT_EQ(run.status, 2) << what;
        // The whole of standard error is compared, so the failure must be said once and with no
        // usage text after it. The part after "write error: " is the system's text for ENOSPC.
        EXPECT_EQ(run.err, "tarsen: write error: No space left on device\n") << what;
    }
}

TEST_F(Directory, MistakesSayWhatWasWrongAndTheShortUsage) {
    struct Mistake {
        std::vector<std::string> args;
        // Left empty, it skips the exact check of the first line. The row must still give status
        // 2, nothing on standard output, a message starting with "tarsen: " and the short usage.
        std::string said;  // the first line of standard error
    };
    // The first argument is taken as a command even where it looks like a library's file name, as
    // GRAPHICS.QLB does. Other rows give an option the command doesn't take, as find does with
    // --all, or too few or too many operands.
    const std::vector<Mistake> mistakes{
        {{"symbol", "A.QLB"}, "tarsen: unknown command: symbol"},
        {{"GRAPHICS.QLB"}, "tarsen: unknown command: GRAPHICS.QLB"},
        {{"--bogus"}, ""},
        {{"--json"}, ""},
        {{"symbols"}, ""},
        {{"symbols", "--bogus", "A.QLB"}, ""},
        {{"find"}, ""},
        {{"find", "--all", "X"}, ""},
        {{"init", "one", "two"}, ""},
    };
    for (const Mistake& mistake : mistakes) {
        // The new variable run hides the fixture's method from its declaration on, even within its
        // own initializer, so the call needs this->.
        const Finished run = this->run(mistake.args);
        const std::string what = testing::PrintToString(mistake.args);
        EXPECT_EQ(run.status, 2) << what;
        EXPECT_EQ(run.out, "") << what;
        EXPECT_TRUE(run.err.starts_with("tarsen: ")) << what << run.err;
        if (!mistake.said.empty()) {
            // The added newline makes the whole first line match, so a message naming "symbols"
            // would not pass for the expected "symbol".
            EXPECT_TRUE(run.err.starts_with(mistake.said + "\n")) << what << run.err;
        }
        EXPECT_TRUE(hasLineStarting(run.err, "usage: tarsen")) << what << run.err;
        EXPECT_NE(run.err.find("tarsen --help"), std::string::npos) << what;
    }
    // Nothing was made by any of them.
    EXPECT_TRUE(std::filesystem::is_empty(directory_.path()));
}

// The file is empty, so the expected message is about its content and names it, which shows that
// -odd.qlb was taken as a path. Read as an option, it would bring the usage text instead, and the
// exact comparison of standard error would fail.
TEST_F(Directory, OptionsEndAtTheDoubleDash) {
    dos::test_support::writeHostFile(directory_ / "-odd.qlb", "");
    const Finished run = this->run({"symbols", "--", "-odd.qlb"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "tarsen: -odd.qlb: not a valid Quick Library\n");
}

}  // namespace
}  // namespace tarsen::fixtures
