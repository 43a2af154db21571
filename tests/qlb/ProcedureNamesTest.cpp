// The procedure-name listing command: destination, prompts, names, the two
// ways it ends the program, and the listing on each destination.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "console/machine/Keys.h"
#include "host/FaultInjection.h"
#include "tests/qlb/ListingHarness.h"

namespace tarsen::fixtures {
namespace {

// Two code symbols and one data symbol, in mixed letter case, so the listing also shows that names
// keep their case.
const Bytes SampleLibrary = buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}));
// Each table has a heading, a blank line, its names indented by two blanks, and a closing blank
// line. Lines end in CR LF on disk and printer alike.
const Bytes SampleListing =
    "Code Symbols:\r\n\r\n  DRAWBOX\r\n  ReadKeys\r\n\r\nData Symbols:\r\n\r\n  SCORES\r\n\r\n";

TEST(ProcedureNames, ListsTheSampleLibraryIntoADiskFileChosenOnTheMenu) {
    ListingHarness harness;
    std::filesystem::create_directory(harness.directory() / "qb");
    harness.put("qb/MYLIB.QLB", SampleLibrary);
    // The menu takes a single key without Enter; the three answers after it each end with one.
    harness.keys().type("D");
    harness.keys().type("c:\\qb\r");
    harness.keys().type("mylib\r");
    harness.keys().type("out.lst\r");

    // No status means that the command returned to its caller instead of ending the program.
    EXPECT_EQ(harness.run(), std::nullopt);
    // The prompts begin on row 1, so the menu is gone from the screen by then.
    EXPECT_EQ(harness.row(1), "Enter Path to Quick Library: c:\\qb");
    EXPECT_EQ(harness.row(2), "Enter name of Quick Library to display: mylib");
    EXPECT_EQ(harness.row(3), "Enter name of output file: out.lst");
    EXPECT_EQ(harness.row(4), "");
    // The name was typed as out.lst, yet the file is looked up in capitals.
    EXPECT_EQ(harness.read("OUT.LST"), SampleListing);
    EXPECT_EQ(harness.program().OPTION, "D");
}

TEST(ProcedureNames, TheDestinationMenuShowsTheTimeAndIgnoresOtherKeys) {
    ListingHarness harness;
    // Only the final r is a choice; the keys before it must leave the menu waiting. The x is a
    // plain letter that names no destination.
    for (const dos::Key& key : {dos::keys::Delete, dos::keys::function(1), dos::keys::Up,
                                dos::Key{"x"}, dos::keys::Enter, dos::Key{"r"}})
        harness.keys().press(key);

    EXPECT_EQ(harness.run(), std::nullopt);
    EXPECT_EQ(harness.row(5), "R Return  S Screen  D Disk  P Printer");
    EXPECT_EQ(harness.row(2), "     " + harness.console().CurrentTime());
    EXPECT_EQ(harness.row(1), "");
    // OPTION keeps the key as it was typed, in lower case.
    EXPECT_EQ(harness.program().OPTION, "r");
}

// The destination decides which prompts appear; a missing library ends the
// program before anything is opened, so no printer is needed.
TEST(ProcedureNames, EachDestinationAsksItsPrompts) {
    struct Case {
        const char* device;  // DEFOUT.DEVICE$
        dos::Text menuKey;   // pressed when the menu shows, else empty
        bool asksOutputFile;
    };
    // An empty device shows the menu. " 3 " counts as 3 once its blanks are dropped, and 1, 2 and
    // 3 go straight to the prompts. "4" and "01" are not accepted, so the menu appears after all:
    // the setting is compared as text, since as a number "01" would be 1.
    for (const Case& c : {Case{"", "s", false}, Case{"", "d", true}, Case{"", "p", false},
                          Case{" 3 ", "", false}, Case{"2", "", true}, Case{"1", "", false},
                          Case{"4", "S", false}, Case{"01", "D", true}}) {
        SCOPED_TRACE(std::string("device '") + c.device + "' key " + c.menuKey);
        ListingHarness harness;
        harness.settings().DEFOUT_DEVICE = c.device;
        // The first Enter leaves the path empty. For the menu key d the script is d, Enter, none,
        // Enter, out, Enter.
        harness.keys().type(c.menuKey + "\rnone\r" + (c.asksOutputFile ? "out\r" : ""));
        EXPECT_EQ(harness.run(), 0);
        EXPECT_EQ(harness.row(1), "Enter Path to Quick Library:");  // nothing typed
        EXPECT_EQ(harness.row(2), "Enter name of Quick Library to display: none");
        // The message follows the last prompt, so the output file question moves it from row 3 to
        // row 4.
        const int messageRow = c.asksOutputFile ? 4 : 3;
        if (c.asksOutputFile) {
            EXPECT_EQ(harness.row(3), "Enter name of output file: out");
        }
        // The empty path still gets its separator, the name is put in capitals and .QLB is added:
        // "" + "\" + "NONE" + ".QLB".
        EXPECT_EQ(harness.row(messageRow), "File \\NONE.QLB not found.");
        // The output file was named but must not be created when the library is missing.
        EXPECT_FALSE(harness.exists("OUT"));
    }
}

TEST(ProcedureNames, FormsTheFullLibraryName) {
    struct Case {
        const char* defaultPath;  // DEFPATH.QLB$
        const char* typedPath;    // answer to the directory prompt, when asked
        const char* typedName;
        const char* fullName;
    };
    // .QLB is added unless the name already ends in it, so mylib.lib becomes MYLIB.LIB.QLB. A
    // separator is put in even after a path that ends in one. Outer blanks and quotes go, while
    // the blank inside "q b" stays. A default path replaces the directory prompt, and the typed
    // name may hold a folder of its own.
    for (const Case& c : {
             Case{"", "c:\\qb", "mylib", "C:\\QB\\MYLIB.QLB"},
             Case{"", "c:\\qb", "mylib.qlb", "C:\\QB\\MYLIB.QLB"},
             Case{"", "c:\\qb", "mylib.lib", "C:\\QB\\MYLIB.LIB.QLB"},
             Case{"", "c:\\qb\\", "mylib", "C:\\QB\\\\MYLIB.QLB"},
             Case{"", "", "mylib", "\\MYLIB.QLB"},
             Case{"", "  \"c:\\q b\"  ", "x", "C:\\Q B\\X.QLB"},
             Case{" c:\\libs ", nullptr, "sub\\mylib", "C:\\LIBS\\SUB\\MYLIB.QLB"},
         }) {
        SCOPED_TRACE(c.fullName);
        ListingHarness harness;
        // Destination 3 needs neither the menu nor an output file, so the script holds only the
        // path and the name.
        harness.settings().DEFOUT_DEVICE = "3";
        harness.settings().DEFPATH_QLB = c.defaultPath;
        if (c.typedPath) harness.keys().type(std::string(c.typedPath) + "\r");
        harness.keys().type(std::string(c.typedName) + "\r");
        EXPECT_EQ(harness.run(), 0);
        // Without the directory prompt everything stands one row higher.
        const int messageRow = c.typedPath ? 3 : 2;
        EXPECT_EQ(harness.row(messageRow), std::string("File ") + c.fullName + " not found.");
    }
}

TEST(ProcedureNames, ADirectoryTypedWithASeparatorAtItsEndListsItsLibrary) {
    struct Case {
        const char* typedPath;
        const char* folder;  // where the library is, below drive C:'s root
    };
    // The joined name then has two or more separators in a row, as in C:\QB\\MYLIB.QLB, and must
    // still find the file. The last two cases reach the root of the drive, with and without its
    // letter.
    for (const Case& c : {Case{"c:\\qb\\", "qb/"}, Case{"C:/qb/", "qb/"}, Case{"c:\\qb\\\\", "qb/"},
                          Case{"c:\\", ""}, Case{"\\", ""}}) {
        SCOPED_TRACE(c.typedPath);
        ListingHarness harness;
        std::filesystem::create_directory(harness.directory() / "qb");
        harness.put(std::string(c.folder) + "MYLIB.QLB", SampleLibrary);
        harness.keys().type("D");
        harness.keys().type(std::string(c.typedPath) + "\rmylib\rout.lst\r");
        EXPECT_EQ(harness.run(), std::nullopt);
        EXPECT_EQ(harness.row(1), std::string("Enter Path to Quick Library: ") + c.typedPath);
        // Three prompts fill rows 1 to 3; an error report would show on row 4.
        EXPECT_EQ(harness.row(4), "");
        EXPECT_EQ(harness.read("OUT.LST"), SampleListing);
    }
}

TEST(ProcedureNames, AnEmptyLibraryNameIsABadFileNameReportedAndTriedAgain) {
    ListingHarness harness;
    harness.settings().DEFOUT_DEVICE = "3";
    std::filesystem::create_directory(harness.directory() / "LIBS");
    harness.put("LIBS/MYLIB.QLB", SampleLibrary);
    // The first Enter ends the path, the second gives an empty library name.
    harness.keys().type("c:\\libs\r\r");
    harness.keys().type("x");  // leaves the first report: the same test fails again
    // Ends the program from the second wait, giving status 130. Only the failing test is repeated,
    // not the prompts, so the same error would otherwise be reported for as long as keys arrive.
    harness.keys().press(dos::BreakKey);
    harness.keys().type("z");
    EXPECT_EQ(harness.run(), 130);
    EXPECT_EQ(harness.row(1), "Enter Path to Quick Library: c:\\libs");
    EXPECT_EQ(harness.row(2), "Enter name of Quick Library to display:");
    // Each report takes two rows: 3 and 4 for the first, 5 and 6 for the second, with the break
    // notice on row 7.
    EXPECT_EQ(harness.row(3), "(64) Bad File Name");
    EXPECT_EQ(harness.row(4), "Press ENTER to continue");
    EXPECT_EQ(harness.row(5), "(64) Bad File Name");
    EXPECT_EQ(harness.row(6), "Press ENTER to continue");
    EXPECT_EQ(harness.row(7), "*Break*");
}

TEST(ProcedureNames, AnAnswerWithACommaIsAskedAgain) {
    ListingHarness harness;
    harness.settings().DEFOUT_DEVICE = "3";
    harness.keys().type("a,b\rc:\\\rnone\r");
    EXPECT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.row(1), "Enter Path to Quick Library: a,b");
    EXPECT_EQ(harness.row(2), "");
    EXPECT_EQ(harness.row(3), "Redo from start");
    EXPECT_EQ(harness.row(4), "Enter Path to Quick Library: c:\\");
    EXPECT_EQ(harness.row(6), "File C:\\\\NONE.QLB not found.");
}

TEST(ProcedureNames, AFileThatIsNoLibraryLeavesTheOutputFileEmptyAndEndsTheProgram) {
    ListingHarness harness;
    harness.settings().DEFOUT_DEVICE = "2";
    // A file of no bytes exists, so it passes the test for a missing library and fails only when
    // its header is read.
    harness.put("EMPTY.QLB", "");
    harness.keys().type("c:\rempty\rout.lst\r");
    EXPECT_EQ(harness.run(), 0);
    EXPECT_EQ(harness.row(4), "Not a valid QBX Quick-Library");
    // The output file is opened before the library is found invalid, so it exists with nothing in
    // it. A missing library, in contrast, ends the program earlier and creates no file.
    ASSERT_TRUE(harness.exists("OUT.LST"));
    EXPECT_EQ(harness.read("OUT.LST"), "");
}

TEST(ProcedureNames, TheDefaultOutputFileNameKeepsItsLetterCase) {
    ListingHarness harness;
    harness.settings().DEFOUT_DEVICE = "2";
    harness.settings().DEFPATH_QLB = "C:";
    // Outer blanks are dropped but the letters stay as they are, unlike a name typed at the
    // prompt, which ends up in capitals.
    harness.settings().DEFOUT_FILE_NAME = "  Listing.Txt ";
    harness.put("MYLIB.QLB", SampleLibrary);
    harness.keys().type("mylib\r");
    EXPECT_EQ(harness.run(), std::nullopt);
    // Device, path and file name all come from the settings, so the library name on row 1 is the
    // only question.
    EXPECT_EQ(harness.row(2), "");
    EXPECT_EQ(harness.read("Listing.Txt"), SampleListing);
}

TEST(ProcedureNames, AScreenListingAppearsBelowThePromptsAndWaitsForAKey) {
    ListingHarness harness;
    // The first odd name is the terminal sequence that clears the screen, followed by the bell;
    // the other holds bytes above 127. All must land in cells as plain characters and have no
    // effect on the screen.
    harness.put("MYLIB.QLB",
                buildQlb(symbols({"DRAWBOX", "\x1B[2J\x07"}), symbols({"\x80\xFF"})));
    harness.keys().type("S");
    harness.keys().type("c:\rmylib\r");
    harness.keys().pressAfterPolls("x", 3);

    EXPECT_EQ(harness.run(), std::nullopt);
    // Starts with the two prompts, because a screen listing carries on below them without clearing
    // the screen.
    const std::vector<std::string> expected = {
        "Enter Path to Quick Library: c:",
        "Enter name of Quick Library to display: mylib",
        "Code Symbols:",
        "",
        "  DRAWBOX",
        "  \x1B[2J\x07",
        "",
        "Data Symbols:",
        "",
        "  \x80\xFF",
        "",
        "Press any key to continue",
    };
    // Index 0 is row 1. row() drops trailing blanks, so a blank line compares equal to "".
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(harness.row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
}

TEST(ProcedureNames, APrinterListingGoesToThePrinter) {
    ListingHarness harness;
    harness.settings().DEFOUT_DEVICE = "1";
    harness.settings().DEFPATH_QLB = "C:";
    harness.put("MYLIB.QLB", SampleLibrary);
    harness.keys().type("mylib\r");
    EXPECT_EQ(harness.run(), std::nullopt);
    // Byte for byte what a disk file would receive.
    EXPECT_EQ(harness.printed(), SampleListing);
    EXPECT_EQ(harness.row(2), "");
}

// A host operation that fails once during a long listing: the failure is
// reported, the operation done again, and the listing is whole all the same.
struct FailsOnce {
    const char* what;
    // Its length sets the size of the listing. The 19 letters of the write case give about 372,000
    // bytes for 15,000 names, the 7 of the read case about 192,000.
    const char* namePrefix;
    dos::HostOperation operation;
    int failingCall;  // the how-manieth of its kind fails
    // The errno value that the host call reports.
    int error;
    const char* report;
};

class ProcedureNamesWhenAHostOperationFailsOnce : public testing::TestWithParam<FailsOnce> {};

TEST_P(ProcedureNamesWhenAHostOperationFailsOnce, ReportsItAndListsEveryNameOnce) {
    const FailsOnce& c = GetParam();
    std::vector<Bytes> names;
    // Only 50 different names occur, repeating in order: entry 123 is the prefix followed by 23.
    // The table and the listing are long while the set of names stays small.
    for (int i = 0; i < 15'000; ++i) names.push_back(c.namePrefix + std::to_string(i % 50));
    QlbOptions options;
    options.entrySegment = 100;
    options.tableOrder = TableOrder::DataFirst;
    // A name's offset from the header is a signed 16-bit number. 15,000 entries of 8 bytes take
    // 120,000 bytes, so names placed after the table would lie beyond its reach of 32,767; ahead
    // of the header they have small negative offsets.
    options.names = NamePlace::BeforeHeader;
    options.shareNames = true;
    ListingHarness harness;
    harness.settings().DEFOUT_DEVICE = "2";
    harness.settings().DEFPATH_QLB = "C:";
    harness.settings().DEFOUT_FILE_NAME = "OUT.LST";
    harness.put("MYLIB.QLB", buildQlb(symbols(names), symbols({"DATA"}), options));
    harness.keys().type("mylib\r");
    harness.keys().type("x");  // leaves the report
    // Set after the library has been written, and put() does not go through the console, so the
    // fault can only strike during the run.
    harness.console().faults().failOn(c.operation, c.failingCall, c.error);

    EXPECT_EQ(harness.run(), std::nullopt);
    // The name prompt is the only question and stands on row 1, so the report starts on row 2.
    EXPECT_EQ(harness.row(2), c.report);
    EXPECT_EQ(harness.row(3), "Press ENTER to continue");
    // Built from the same names in the same order. Comparing the whole file shows a line that was
    // lost or written twice by the repeated operation.
    Bytes expected = "Code Symbols:\r\n\r\n";
    for (const Bytes& name : names) expected += "  " + name + "\r\n";
    expected += "\r\nData Symbols:\r\n\r\n  DATA\r\n\r\n";
    EXPECT_EQ(harness.read("OUT.LST"), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProcedureNamesWhenAHostOperationFailsOnce,
    testing::Values(
        // A listing long enough to be handed to the host while it is written;
        // the line that failed is written again, once.
        FailsOnce{"AWriteOfTheListing", "SYMBOL_NAME_NUMBER_", dos::HostOperation::Write, 1, ENOSPC,
                  "(61) Disk Full"},
        // The two header reads, then the first piece of the code table: read again.
        FailsOnce{"AReadOfTheLibrary", "SYMBOL_", dos::HostOperation::Read, 3, EIO, "(57) Device I/O Error"}),
    [](const testing::TestParamInfo<FailsOnce>& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace tarsen::fixtures
