#include "console/files/DosFileSystem.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "console/files/Channels.h"
#include "console/files/DosNames.h"
#include "tests/console/DriveFixture.h"
#include "tests/support/Processes.h"

namespace dos {
namespace {

using test_support::DriveFixture;
using test_support::errorOf;
using test_support::TemporaryDirectory;

// Screen columns count from 1. Trailing blanks are kept, so an expected text has to account for
// the full width of the row.
std::string rowText(const Screen& screen, int row) {
    std::string text;
    for (int column = 1; column <= ScreenColumns; ++column)
        text += static_cast<char>(screen.at(row, column).character);
    return text;
}

std::string trimmedRow(const Screen& screen, int row) {
    std::string text = rowText(screen, row);
    // On a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so everything is
    // erased and the row compares equal to "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Builds one listing cell of 18 characters: the base padded to 8, the dot and extension padded to
// 4, and 6 for the directory mark or blanks. Four cells take 72 columns, which is why full rows
// are expected to end in 8 more blanks. An empty extension gives 4 blanks without a dot.
std::string cell(const std::string& base, const std::string& extension, bool directory = false) {
    std::string text = base;
    text.resize(8, ' ');
    std::string tail = extension.empty() ? "" : "." + extension;
    tail.resize(4, ' ');
    return text + tail + (directory ? "<DIR> " : "      ");
}

// The library directory of the listing tests: files with valid, long, odd and
// hidden names, a subdirectory and a FIFO.
void makeLibraryDirectory(const DriveFixture& c) {
    c.write("mylib.qlb", "mylib\r\n");
    c.write("MyLib2.QLB", "mylib2\r\n");
    c.write("my-graphics-toolkit.qlb", "toolkit\r\n");
    c.write("a.b.qlb", "ab\r\n");
    c.write(".hidden.qlb", "hidden\r\n");
    c.write("readme.txt", "not a library\r\n");
    std::filesystem::create_directory(c.host("sub.qlb"));
    // ASSERT_EQ leaves the function it stands in with a plain return, so this helper has to return
    // void.
    ASSERT_EQ(mkfifo(c.host("pipe.qlb").c_str(), 0644), 0);
}

TEST(DosFileSystem, ListsTheLibrariesInNameOrderFourCellsToARow) {
    DriveFixture c;
    makeLibraryDirectory(c);
    c.console->ListMatchingFiles("*.QLB");
    const Screen& screen = c.console->screen();
    EXPECT_EQ(trimmedRow(screen, 1), "C:\\");
    // The order is that of the DOS names, not of the host names: AB~1 stands for a.b.qlb, and
    // MY-GRA~1 precedes MYLIB because the hyphen sorts before L. The hidden file and the FIFO
    // match the pattern by name but must not appear.
    EXPECT_EQ(rowText(screen, 2), cell("AB~1", "QLB") + cell("MY-GRA~1", "QLB") + cell("MYLIB", "QLB") +
                                      cell("MYLIB2", "QLB") + "        ");
    // A directory that matches is listed too, with its mark. As the fifth entry it begins a second
    // row of cells.
    EXPECT_EQ(trimmedRow(screen, 3), "SUB     .QLB<DIR>");
    const std::string freeLine = trimmedRow(screen, 4);
    EXPECT_EQ(freeLine.substr(0, 1), " ");
    // The line is one blank, the number and these 11 characters, so the number starts at index 1
    // and is size - 12 characters long.
    EXPECT_EQ(freeLine.substr(freeLine.size() - 11), " Bytes free");
    EXPECT_EQ(std::to_string(c.console->fileSystem().freeBytes('C')),
              freeLine.substr(1, freeLine.size() - 12));
    // The cursor is left at the start of the row below the free space line, ready for the next
    // output.
    EXPECT_EQ(screen.row(), 5);
    EXPECT_EQ(screen.column(), 1);
}

TEST(DosFileSystem, FourMatchesAreFollowedByAnEmptyRowAndTheFirstLineIsTheCurrentDirectory) {
    DriveFixture c("work");
    for (const char* name : {"libs/a.qlb", "libs/b.qlb", "libs/c.qlb", "libs/d.qlb"}) {
        // create_directories accepts a directory that is already there, so repeating it for each
        // name does no harm. It has to come before the write into that directory.
        std::filesystem::create_directories(c.host("libs"));
        c.write(name, "x");
    }
    c.console->ListMatchingFiles("C:\\LIBS\\*.QLB");
    const Screen& screen = c.console->screen();
    // The heading is the current directory, although the pattern names C:\LIBS.
    EXPECT_EQ(trimmedRow(screen, 1), "C:\\WORK");
    EXPECT_EQ(rowText(screen, 2), cell("A", "QLB") + cell("B", "QLB") + cell("C", "QLB") + cell("D", "QLB") +
                                      "        ");
    // Four cells fill row 2 and the free space line still comes two rows below, on row 4. With the
    // five entries of the test before, it follows the last cells directly.
    EXPECT_EQ(trimmedRow(screen, 3), "");
    EXPECT_EQ(trimmedRow(screen, 4).substr(trimmedRow(screen, 4).size() - 10), "Bytes free");
}

TEST(DosFileSystem, ListingFailuresComeBeforeOrAfterTheFirstLine) {
    // The first row tells when a listing failed: "" means the pattern was refused before anything
    // was printed, and "C:\" means the heading was already out when the search found nothing.
    struct Case {
        const char* pattern;
        int error;
        const char* firstRow;
    };
    const std::string longName(140, 'A');
    // The fixture maps C: alone, so D: gives 68. Bad characters, a wildcard in a directory part
    // and a second colon give 64. A well-formed pattern that finds nothing gives 53, whether the
    // directory or the file is missing.
    const Case cases[] = {
        {"D:\\*.QLB", 68, ""},
        {"C:\\LI+BS\\*.QLB", 64, ""},
        {"C:\\LIBS\\A;B.QLB", 64, ""},
        {"C:\\LI*\\*.QLB", 64, ""},
        {"C:\\LIBS:\\*.QLB", 64, ""},
        {"C:\\NOWHERE\\*.QLB", 53, "C:\\"},
        {"C:\\NOWHERE\\\\*.QLB", 53, "C:\\"},
        {"*.XYZ", 53, "C:\\"},
    };
    for (const Case& test : cases) {
        // Each case gets its own console, since a heading left by an earlier case would still be
        // on row 1.
        DriveFixture c;
        std::filesystem::create_directory(c.host("libs"));
        c.write("libs/a.qlb", "x");
        EXPECT_EQ(errorOf([&] { c.console->ListMatchingFiles(test.pattern); }), test.error) << test.pattern;
        EXPECT_EQ(trimmedRow(c.console->screen(), 1), test.firstRow) << test.pattern;
    }
    DriveFixture c;
    // The limit on length, from both sides: with 121 letters the pattern has 130 characters and is
    // refused as a bad name; with 120 it has 129, passes that check and fails because the
    // directory is not there. The refused one must run first, while row 1 is still blank.
    EXPECT_EQ(errorOf([&] { c.console->ListMatchingFiles("C:\\" + std::string(121, 'A') + "\\*.QLB"); }), 64);
    EXPECT_EQ(trimmedRow(c.console->screen(), 1), "");
    EXPECT_EQ(errorOf([&] { c.console->ListMatchingFiles("C:\\" + std::string(120, 'A') + "\\*.QLB"); }), 53);
    EXPECT_EQ(trimmedRow(c.console->screen(), 1), "C:\\");
}

TEST(DosFileSystem, EveryEntryOpensByItsDosNameAndByItsHostNameInAnyCase) {
    DriveFixture c;
    makeLibraryDirectory(c);
    struct Case {
        const char* dosName;
        const char* hostName;
        const char* content;
    };
    // The aliases show how a basis is made: my-graphics-toolkit keeps its first six characters,
    // a.b loses its inner dot, and .hidden loses the leading one. MyLib2.QLB fits 8.3 once
    // capitalised, so it needs no number.
    const Case cases[] = {
        {"MYLIB.QLB", "mylib.qlb", "mylib"},
        {"MYLIB2.QLB", "MyLib2.QLB", "mylib2"},
        {"MY-GRA~1.QLB", "my-graphics-toolkit.qlb", "toolkit"},
        {"AB~1.QLB", "a.b.qlb", "ab"},
        {"HIDDEN~1.QLB", ".hidden.qlb", "hidden"},
    };
    for (const Case& test : cases) {
        const std::string host = test.hostName;
        // Five spellings must reach the same file: the DOS name, the host name in capitals, the
        // host name as it is, the DOS name behind a drive and a forward slash, and the host name
        // on a path that enters SUB.QLB and leaves it again.
        for (const std::string& name : {std::string(test.dosName), capitals(host), host,
                                        std::string("c:/") + test.dosName, "C:\\SUB.QLB\\..\\" + host}) {
            c.console->OpenFile(name, 1, FileMode::Input);
            EXPECT_EQ(c.console->ReadFileLine(1), test.content) << name;
            // File number 1 is used again for the next spelling, so it is closed first.
            c.console->CloseFile(1);
        }
    }
}

TEST(DosFileSystem, HiddenSystemAndDirectoryEntriesAreNotFoundAsFiles) {
    DriveFixture c;
    makeLibraryDirectory(c);
    // The hidden file is not found by its host name nor by its alias, although OpenFile accepts
    // both. The FIFO and the directory are passed over as well, and a missing name also gives ""
    // rather than an error.
    for (const char* name : {".hidden.qlb", "HIDDEN~1.QLB", "pipe.qlb", "PIPE.QLB", "sub.qlb", "nothing.qlb"})
        EXPECT_EQ(c.console->FirstMatchingFile(name), "") << name;
    EXPECT_EQ(c.console->FirstMatchingFile("*.QLB"), "AB~1.QLB");
    EXPECT_EQ(c.console->FirstMatchingFile("my-graphics-toolkit.QLB"), "MY-GRA~1.QLB");
    // A question mark at the end of the base also matches no character, so MYLIB and MYLIB2 both
    // fit and the first in name order is returned.
    EXPECT_EQ(c.console->FirstMatchingFile("C:\\MYLIB?.*"), "MYLIB.QLB");
    // A missing directory counts as no match here, while ListMatchingFiles raises 53 for it. An
    // unmapped drive and a bad character, in the next two checks, are still errors.
    EXPECT_EQ(c.console->FirstMatchingFile("C:\\NOWHERE\\*.QLB"), "");
    EXPECT_EQ(errorOf([&] { c.console->FirstMatchingFile("E:*.QLB"); }), 68);
    EXPECT_EQ(errorOf([&] { c.console->FirstMatchingFile("A<B.QLB"); }), 64);
    // A FIFO is neither opened nor waited on.
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("pipe.qlb", 1, FileMode::Input); }), 75);
    // A plain host open of a FIFO waits for a process at the other end, so opening it would make
    // this test hang instead of returning 75.
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("pipe.qlb", 1, FileMode::Output); }), 75);
}

TEST(DosFileSystem, AnExtensionWithNoNameBeforeItIsABadName) {
    DriveFixture c;
    std::filesystem::create_directory(c.host("libs"));
    c.write("libs/a.qlb", "a");
    c.write(".qlb", "dot");          // a hidden file DOS sees as QLB~1
    c.write(".profile", "profile");  // no 8.3 name looks like this: its host name reaches it
    // The rule applies to every part of a path, not just the last: C:\.QLB\A.QLB is refused for
    // its directory. Wildcards in the extension make no difference.
    for (const char* name : {"C:\\LIBS\\.QLB", "\\.QLB", ".qlb", "C:.QLB", "LIBS\\.Q", "C:\\.QLB\\A.QLB",
                             ".*", "LIBS\\.?"}) {
        // Searching and opening must agree on the error, so that a bad name is not reported as a
        // missing file by one of them.
        EXPECT_EQ(errorOf([&] { c.console->FirstMatchingFile(name); }), 64) << name;
        EXPECT_EQ(errorOf([&] { c.console->OpenFile(name, 1, FileMode::Input); }), 64) << name;
    }
    // Creating a file is held to the same rule as reading one.
    EXPECT_EQ(errorOf([&] { c.console->OpenFile("\\LIBS\\.QLB", 2, FileMode::Output); }), 64);
    EXPECT_EQ(errorOf([&] { c.console->ListMatchingFiles("LIBS\\.*"); }), 64);
    // Every other name keeps its meaning.
    EXPECT_EQ(c.console->FirstMatchingFile("C:\\LIBS\\A.QLB"), "A.QLB");
    // The parts "." and ".." consist of dots alone and keep their path meaning, so this pattern
    // leads back into LIBS.
    EXPECT_EQ(c.console->FirstMatchingFile("LIBS\\..\\LIBS\\.\\*.QLB"), "A.QLB");
    // Two dots before the extension are not the refused form: the name is accepted and simply
    // matches nothing.
    EXPECT_EQ(c.console->FirstMatchingFile("LIBS\\..QLB"), "");
    // An extension has at most three characters, so .qlb reads as an extension without a name and
    // its file is reached as QLB~1, whereas .profile is too long for that and is looked up as a
    // host name in any case.
    for (const auto& [name, content] : {std::pair{"QLB~1", "dot"}, {".profile", "profile"}, {".PROFILE", "profile"}}) {
        c.console->OpenFile(name, 1, FileMode::Input);
        EXPECT_EQ(c.console->ReadFileLine(1), content) << name;
        c.console->CloseFile(1);
    }
}

TEST(DosFileSystem, NamesThatClashInCaseGetAliasesThatStay) {
    DriveFixture c;
    c.write("ABC.TXT", "upper");
    c.write("abc.txt", "lower");
    c.write("Abc.Txt", "mixed");
    c.write("long name with blanks.text", "long");
    c.write("con.txt", "device-like");
    // Gives each entry as DOS name=host name in the order search returns them, so one comparison
    // covers aliases and order together.
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : c.console->fileSystem().search("*.*").entries)
            found.push_back(entry.name + "=" + entry.hostName);
        return found;
    };
    // ABC.TXT is already a proper DOS name and keeps it. The other two are numbered in byte order
    // of their host names, where Abc.Txt precedes abc.txt. A name that DOS would take for the
    // console gets an alias as well, and the last one loses its blanks and is cut to LONGNA and
    // TEX.
    const std::vector<std::string> expected = {"ABC.TXT=ABC.TXT", "ABC~1.TXT=Abc.Txt", "ABC~2.TXT=abc.txt",
                                               "CON~1.TXT=con.txt", "LONGNA~1.TEX=long name with blanks.text"};
    EXPECT_EQ(names(), expected);
    // A second search reads the directory again and must give the same numbers, or an alias taken
    // from one listing could open another file later.
    EXPECT_EQ(names(), expected);
    // The alias may be typed in lower case too, and it must lead to the file numbered 2, not to
    // another of the three that differ in case alone.
    c.console->OpenFile("abc~2.txt", 1, FileMode::Input);
    EXPECT_EQ(c.console->ReadFileLine(1), "lower");
    c.console->OpenFile("Long Name With Blanks.TEXT", 2, FileMode::Input);
    EXPECT_EQ(c.console->ReadFileLine(2), "long");
}

TEST(DosFileSystem, ManyAliasesOfOneBasisStayUnique) {
    std::vector<std::string> hosts;
    // Every name begins with "librar", so all 150 compete for numbers on one basis.
    for (int i = 0; i < 150; ++i) hosts.push_back("library-number-" + std::to_string(i) + ".qlb");
    const names::DirectoryNames view(hosts);
    std::set<std::string> seen;
    for (const auto& name : view.names()) {
        EXPECT_TRUE(seen.insert(name.dos).second) << name.dos;
        EXPECT_LE(name.base.size(), 8u);
        // The addresses are compared, not the texts: a match by either name must point at this
        // very entry of the view, which therefore has to outlive the pointers it returns.
        EXPECT_EQ(view.match(name.dos), &name);
        EXPECT_EQ(view.match(name.host), &name);
    }
    // The number takes room from the basis as it grows, which keeps the base at 8 characters:
    // LIBRAR~1, then LIBRA~10, then LIBR~100.
    EXPECT_TRUE(seen.count("LIBRAR~1.QLB"));
    EXPECT_TRUE(seen.count("LIBRA~10.QLB"));
    EXPECT_TRUE(seen.count("LIBR~100.QLB"));
}

TEST(DosFileSystem, PathsResolveWithEitherSeparatorDotsAndTheCurrentDirectory) {
    DriveFixture c("work/deep");
    c.write("top.txt", "top");
    c.write("work/deep/here.txt", "here");
    c.write("work/mid.txt", "mid");
    struct Case {
        const char* name;
        const char* content;
    };
    // Going up from the root stays at the root: from C:\WORK\DEEP two steps reach C:\, and the
    // other two of ..\..\..\..\top.txt change nothing.
    const Case cases[] = {
        {"here.txt", "here"},          {".\\HERE.TXT", "here"},          {"C:here.txt", "here"},
        {"..\\mid.txt", "mid"},        {"../../top.txt", "top"},         {"..\\..\\..\\..\\top.txt", "top"},
        {"\\top.txt", "top"},          {"/WORK/DEEP/HERE.TXT", "here"},  {"C:\\work\\.\\deep\\..\\MID.TXT", "mid"},
        {"\\..\\..\\top.txt", "top"},
    };
    for (const Case& test : cases) {
        c.console->OpenFile(test.name, 1, FileMode::Input);
        EXPECT_EQ(c.console->ReadFileLine(1), test.content) << test.name;
        c.console->CloseFile(1);
    }
    // The drive letter is accepted in lower case, and the directory comes back in capitals
    // although the host directories are work/deep.
    EXPECT_EQ(c.console->fileSystem().currentDirectory('c'), "C:\\WORK\\DEEP");
}

TEST(DosFileSystem, ARunOfSeparatorsCountsAsOne) {
    // The current directory is WORK rather than the root, so the patterns that begin with .. have
    // a level to climb.
    DriveFixture c("WORK");
    std::filesystem::create_directory(c.host("LIBS"));
    c.write("LIBS/a.qlb", "a");
    c.write("LIBS/B.QLB", "b");
    DosFileSystem& files = c.console->fileSystem();
    // The search with single separators is the yardstick: every other spelling must give the same
    // directory and the same host paths.
    const SearchResult single = files.search("C:\\LIBS\\*.QLB");
    ASSERT_EQ(single.entries.size(), 2u);
    // A directory typed with a separator at its end, and one added after it.
    const char* const runs[] = {"C:\\LIBS\\\\*.QLB", "C:\\LIBS\\/*.QLB",     "C://LIBS//*.QLB",
                                "\\\\LIBS\\*.QLB",     "C:\\\\LIBS\\\\\\*.QLB", "..\\\\LIBS\\\\*.QLB",
                                "..//LIBS\\*.QLB"};
    for (const char* pattern : runs) {
        const SearchResult found = files.search(pattern);
        // The directory is reported in its plain form, however it was typed. Two backslashes at
        // the start, too, mean the root of the current drive and not a server name.
        EXPECT_EQ(found.directory, "C:\\LIBS") << pattern;
        ASSERT_EQ(found.entries.size(), 2u) << pattern;
        EXPECT_EQ(found.entries[0].hostPath, single.entries[0].hostPath) << pattern;
        EXPECT_EQ(found.entries[1].hostPath, single.entries[1].hostPath) << pattern;
        EXPECT_EQ(c.console->FirstMatchingFile(pattern), "A.QLB") << pattern;
    }
    // The file listing of key 2 shows the typed directory's libraries.
    c.console->ListMatchingFiles("C:\\LIBS\\\\*.QLB");
    EXPECT_EQ(trimmedRow(c.console->screen(), 1), "C:\\WORK");
    // Two cells of 18 characters make the 36 compared here.
    EXPECT_EQ(rowText(c.console->screen(), 2).substr(0, 36), cell("A", "QLB") + cell("B", "QLB"));
    // Existence, opening and deletion name the same file.
    ASSERT_TRUE(files.find("C:\\LIBS\\\\A.QLB"));
    EXPECT_EQ(files.find("C:\\LIBS\\\\A.QLB")->hostPath, single.entries[0].hostPath);
    EXPECT_EQ(files.existingFile("\\LIBS//b.qlb").hostPath, single.entries[1].hostPath);
    // With nothing after the separators the path names the directory itself.
    EXPECT_EQ(files.find("C:\\LIBS\\\\")->hostPath, c.host("LIBS"));
    c.console->OpenFile("C:\\LIBS\\\\B.QLB", 1, FileMode::Input);
    EXPECT_EQ(c.console->ReadFileLine(1), "b");
    c.console->CloseFile(1);
    c.console->OpenFile("C:\\LIBS\\\\NEW.LST", 1, FileMode::Output);
    c.console->CloseFile(1);
    // The new file has to land in LIBS, and deleting it by the same doubled spelling has to remove
    // that file.
    EXPECT_TRUE(c.exists("LIBS/NEW.LST"));
    c.console->DeleteFile("C:\\LIBS\\\\NEW.LST");
    EXPECT_FALSE(c.exists("LIBS/NEW.LST"));
}

TEST(DosFileSystem, ADriveMappedToADirectoryWithASeparatorAtItsEndWorks) {
    TemporaryDirectory root;
    std::filesystem::create_directories(root.path() / "WORK");
    std::filesystem::create_directories(root.path() / "LIBS");
    test_support::writeHostFile(root / "LIBS/A.QLB", "a");
    FaultPlan faults;
    for (const std::string end : {"/", "//"}) {
        HostConfig config;
        // D: maps to a directory inside the one C: maps to, so both drives reach the same A.QLB.
        config.drives = "C=" + root.path().string() + end + ";D=" + (root / "LIBS") + end;
        config.currentDirectory = root / "WORK/";
        DosFileSystem files(config, faults);
        EXPECT_EQ(files.currentDirectory('C'), "C:\\WORK") << end;
        EXPECT_EQ(files.search("C:\\LIBS\\*.QLB").entries.size(), 1u) << end;
        // The host path must come out with single separators: the slashes at the end of the mapped
        // directory may not be doubled when a name is joined to it.
        EXPECT_EQ(files.existingFile("D:\\A.QLB").hostPath, root / "LIBS/A.QLB") << end;
        EXPECT_EQ(files.existingFile("D:\\\\A.QLB").hostPath, root / "LIBS/A.QLB") << end;
    }
}

TEST(DosFileSystem, DeviceNamesInAnyCaseWithExtensionOrDirectory) {
    struct Case {
        const char* name;
        std::optional<Device> device;
    };
    // Just the last part of a path counts, without its extension and in any case, and the
    // directory need not exist: /x/nul.dat is the null device, but CON\X is an ordinary X. PRN and
    // LPT1 are the same printer, while a longer name that merely begins like a device is not one.
    const Case cases[] = {
        {"CON", Device::Console},       {"con", Device::Console},      {"C:\\LIBS\\Con.Txt", Device::Console},
        {"PRN", Device::Printer},       {"prn.lst", Device::Printer},  {"LPT1", Device::Printer},
        {"c:lpt1.x", Device::Printer},  {"NUL", Device::Null},         {"/x/nul.dat", Device::Null},
        {"CONSOLE", std::nullopt},      {"LPT2", std::nullopt},        {"CON\\X", std::nullopt},
        {"PRNX.TXT", std::nullopt},
    };
    for (const Case& test : cases) EXPECT_EQ(DosFileSystem::deviceNamed(test.name), test.device) << test.name;
}

TEST(DosFileSystem, WildcardsMatchEightThreeNames) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    // Base and extension are compared separately, and a pattern without a dot asks for an empty
    // extension: "*" fits README but not MYLIB.QLB. A star covers the rest of its part, so the X
    // in M*X is ignored. A question mark also fits a missing character at the end. A base is cut
    // to 8 characters first, which makes MYLIBRARY?.* the same as MYLIBRAR.* and lets it match
    // MYLIBRAR.QLB.
    const Case cases[] = {
        {"MYLIB.QLB", "*.QLB", true},    {"MYLIB.QLB", "*.qlb", true},   {"MYLIB.QLB", "*.*", true},
        {"MYLIB.QLB", "*", false},       {"README", "*", true},          {"README", "*.", true},
        {"MYLIB.QLB", "MY?IB.*", true},  {"MYLIB.QLB", "MYLIB?.QLB", true}, {"MYLIB.QLB", "MYLI.QLB", false},
        {"MYLIB.QLB", "M*X.QLB", true},  {"MYLIB.QLB", "*.Q", false},    {"MYLIB.QLB", "*.Q*", true},
        {"A.QL", "*.QLB", false},        {"TEMP.$$$", "TEMP.$$$", true}, {"MYLIB.QLB", "MYLIBRARY.*", false},
        {"MYLIBRAR.QLB", "MYLIBRARY?.*", true},
    };
    for (const Case& test : cases)
        EXPECT_EQ(DosFileSystem::matchesPattern(test.name, test.pattern), test.matches)
            << test.name << " " << test.pattern;
}

TEST(DosFileSystem, CreatedFilesKeepTheirNameUnlessOneMatchesInAnyCase) {
    DriveFixture c;
    c.write("MyDefaults.def", "old");
    // Opening for output finds the existing file by its name in any case and rewrites it under its
    // old host name. NewList.Lst has no such match and is created as typed.
    c.console->OpenFile("mydefaults.DEF", 1, FileMode::Output);
    c.console->WriteFileText(1, "new", Ending::Newline);
    c.console->OpenFile("NewList.Lst", 2, FileMode::Output);
    c.console->CloseAllFiles();
    EXPECT_EQ(c.read("MyDefaults.def"), "new\r\n");
    // On a host that tells case apart, a second file beside the first would show up here.
    EXPECT_FALSE(c.exists("mydefaults.DEF"));
    EXPECT_TRUE(c.exists("NewList.Lst"));
}

TEST(DosFileSystem, TheDriveMapFindsTheCurrentDriveByTheLongestMatch) {
    TemporaryDirectory root;
    std::filesystem::create_directories(root.path() / "outer/inner/work");
    FaultPlan faults;
    HostConfig config;
    config.currentDirectory = root / "outer/inner/work";
    // The current directory lies below both roots, and D: wins because its root is the longer one.
    // The lower-case letter and the empty entry after the last semicolon are accepted.
    config.drives = "C=" + (root / "outer") + ";d=" + (root / "outer/inner") + ";";
    DosFileSystem files(config, faults);
    EXPECT_EQ(files.currentDrive(), 'D');
    EXPECT_EQ(files.currentDirectory('D'), "D:\\WORK");
    // A drive that does not hold the host's current directory starts at its root.
    EXPECT_EQ(files.currentDirectory('C'), "C:\\");
    EXPECT_TRUE(files.hasDrive('c'));
    EXPECT_FALSE(files.hasDrive('E'));

    // A drive whose directory is not there is a drive that is not ready.
    config.drives = "C=" + (root / "outer") + ";E=" + (root / "not-mounted");
    // A missing root does not stop the construction. It shows when the drive is used, as 71, which
    // differs from the 68 of a letter that is not mapped.
    DosFileSystem withMissing(config, faults);
    EXPECT_EQ(errorOf([&] { withMissing.search("E:\\*.*"); }), 71);
    EXPECT_EQ(errorOf([&] { withMissing.search("F:\\*.*"); }), 68);

    // Without a map, C: stands for the root of the host's file system.
    config.drives.reset();
    config.currentDirectory = "/";
    DosFileSystem unset(config, faults);
    EXPECT_EQ(unset.currentDrive(), 'C');
    EXPECT_EQ(unset.currentDirectory('C'), "C:\\");

    config.currentDirectory = root / "outer";
    // The first map is well formed but does not hold the current directory, which lies above its
    // root. The others have no equals sign, no letter, a relative directory, the same letter
    // twice, or no drive at all.
    for (const std::string& refused : {"C=" + (root / "outer/inner"), std::string("C:/tmp"), std::string("1=/"),
                                       std::string("C=relative"), std::string("C=/;C=/tmp"), std::string(";")}) {
        config.drives = refused;
        EXPECT_THROW(DosFileSystem(config, faults), ConfigurationError) << refused;
    }
}

TEST(DosFileSystem, FreeSpaceIsTheHostsClampedToThirtyOneBits) {
    DriveFixture c;
    struct statvfs status {};
    ASSERT_EQ(statvfs(c.drive.path().c_str(), &status), 0);
    // f_bavail counts the blocks open to ordinary users in units of f_frsize. The cast comes
    // before the multiplication so that the product is formed in 64 bits. With 10,000,000,000
    // bytes free the drive must report 2,147,483,647.
    const std::uint64_t host = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
    EXPECT_EQ(c.console->fileSystem().freeBytes('C'), std::min<std::uint64_t>(host, 2'147'483'647));
}

TEST(DosFileSystem, ReadWholeFileReadsEverythingOrFails) {
    DriveFixture c;
    std::string big(200'000, 'x');
    // DOS text files use this byte as an end mark. A whole-file read must go past it and return
    // all 200,000 bytes.
    big[123'456] = '\x1a';
    c.write("big.bin", big);
    EXPECT_EQ(c.console->fileSystem().readWholeFile("BIG.BIN"), big);
    // The null device is readable and empty, not a missing file. The checks after it tell a
    // missing file (53) from a missing directory (76) and an unmapped drive (68).
    EXPECT_EQ(c.console->fileSystem().readWholeFile("NUL"), "");
    EXPECT_EQ(errorOf([&] { c.console->fileSystem().readWholeFile("none.ovl"); }), 53);
    EXPECT_EQ(errorOf([&] { c.console->fileSystem().readWholeFile("nodir\\x.ovl"); }), 76);
    EXPECT_EQ(errorOf([&] { c.console->fileSystem().readWholeFile("Q:x.ovl"); }), 68);
}

TEST(DosFileSystem, EraseAsksTheHostWhetherTheUserMayWriteAFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to erase as another user";
    // The user erasing: uid 4444, group 4343, and the supplementary group 4242.
    const uid_t user = 4444;
    const gid_t group = 4343;
    const gid_t supplementary = 4242;
    const uid_t other = 4545;
    struct Case {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
        int number;  // what ERASE gives: 0, or 75 for a file the user may not write
    };
    // MINE.LST belongs to the user but has no write permission, so owning a file is not enough.
    // OTHERS.LST is writable for its owner and group, and the user is neither.
    const Case cases[] = {
        {"SHARED.LST", other, supplementary, 0664, 0},  // writable through a supplementary group
        {"PRIMARY.LST", other, group, 0664, 0},
        {"MINE.LST", user, other, 0444, 75},
        {"OTHERS.LST", other, other, 0664, 75},
        {"WORLD.LST", other, other, 0666, 0},
    };
    DriveFixture c;
    // The host decides on removal by the permissions of the directory. With it open to everyone, a
    // refusal has to come from the check on the file itself.
    ASSERT_EQ(chmod(c.drive.path().c_str(), 0777), 0);
    for (const Case& test : cases) {
        c.write(test.name, "x");
        ASSERT_EQ(chown(c.host(test.name).c_str(), test.owner, test.group), 0);
        // The mode is set explicitly because the umask may have removed bits when the file was
        // created.
        ASSERT_EQ(chmod(c.host(test.name).c_str(), test.mode), 0);
        // The child gives up root for good, so this happens in a separate process and the parent
        // can still prepare the next file.
        const int status = test_support::runForked([&] {
            // The groups must be set while the process is still root; after setuid it may no
            // longer change them. The 3 stands apart from both expected results, so a failed
            // switch cannot pass for one.
            if (setgroups(1, &supplementary) != 0 || setgid(group) != 0 || setuid(user) != 0) return 3;
            // The error number travels back as the exit status, which holds values up to 255.
            return errorOf([&] { c.console->DeleteFile(test.name); });
        });
        ASSERT_TRUE(WIFEXITED(status)) << test.name;
        EXPECT_EQ(WEXITSTATUS(status), test.number) << test.name;
        // A refused file must still be there and an accepted one must be gone.
        EXPECT_EQ(c.exists(test.name), test.number != 0) << test.name;
    }
}

TEST(DosFileSystem, AFileTheHostSaysMayNotBeWrittenIsNotErased) {
    DriveFixture c;
    c.write("OUT.LST", "x");
    // The mode lets everyone write, so the refusal below can come from nothing but the injected
    // error: the answer of the host's access call counts, not the mode bits.
    ASSERT_EQ(chmod(c.host("OUT.LST").c_str(), 0666), 0);
    c.faults().failOn(HostOperation::Access, 1, EACCES);  // an ACL that denies this user
    EXPECT_EQ(errorOf([&] { c.console->DeleteFile("OUT.LST"); }), 75);
    EXPECT_TRUE(c.exists("OUT.LST"));
}

}  // namespace
}  // namespace dos
