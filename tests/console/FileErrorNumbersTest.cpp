// Every DOS error number the file side delivers, each from the condition that
// causes it: real ones where the host can make them, the fault plan elsewhere.
#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "console/files/HostErrors.h"
#include "tests/console/DriveFixture.h"
#include "tests/support/ErrorOf.h"

namespace dos {
namespace {

using test_support::DriveFixture;
using test_support::errorOf;

// One row of the table. arrange prepares the drive before the console is used, and act makes the
// calls that must end in number. condition is the label printed when the row fails.
struct ErrorCase {
    const char* condition;
    int number;
    std::function<void(DriveFixture&)> arrange;
    std::function<void(Console&)> act;
};

// The arrange step of rows whose condition needs no more than the common drive. It has to be a
// real function, since calling an empty std::function throws std::bad_function_call.
void nothing(DriveFixture&) {}

TEST(FileErrorNumbers, EveryConditionGivesItsNumber) {
    // Makes an arrange step that plans a host fault. The inner lambda captures by value because it
    // is called long after fail has returned. The rows below leave nth at 1, so the first such
    // operation fails.
    const auto fail = [](HostOperation operation, int errnoValue, int nth = 1) {
        return [=](DriveFixture& c) { c.faults().failOn(operation, nth, errnoValue); };
    };
    // Only the pointer is captured, not the text, so a name has to outlive the table. The rows
    // pass string literals, which do.
    const auto openInput = [](const char* name) {
        return [=](Console& console) { console.OpenFile(name, 1, FileMode::Input); };
    };
    const auto createOutput = [](const char* name) {
        return [=](Console& console) { console.OpenFile(name, 1, FileMode::Output); };
    };
    // errorOf wraps all three calls, so a planned write fault counts whether it surfaces in the
    // write or when the close hands the text to the host.
    const auto writeThenClose = [](Console& console) {
        console.OpenFile("out.lst", 1, FileMode::Output);
        console.WriteFileText(1, "line", Ending::Newline);
        console.CloseFile(1);
    };
    // The open has to succeed for the row to reach the read, so rows using this step plan faults
    // on Read or change what file.txt holds.
    const auto readLine = [](Console& console) {
        console.OpenFile("file.txt", 1, FileMode::Input);
        console.ReadFileLine(1);
    };

    // Neighbouring rows separate conditions that look alike: a missing last name gives 53, while a
    // missing directory, or a file standing where a directory should be, gives 76. The order of
    // rows does not matter, as each runs on its own drive.
    const ErrorCase cases[] = {
        {"file not there", 53, nothing, openInput("none.txt")},
        {"directory not there", 76, nothing, openInput("nodir\\file.txt")},
        {"a file used as a directory", 76, nothing, openInput("file.txt\\x")},
        {"bad character in a name", 64, nothing, openInput("fi|le.txt")},
        {"control character in a name", 64, nothing, openInput("fi\x1fle.txt")},
        {"wildcard in a file name", 64, nothing, openInput("f*.txt")},
        {"colon inside a name", 64, nothing, openInput("C:\\a:b")},
        {"path too long", 64, nothing, [](Console& console) {
             // One backslash and 127 letters make a path of 128 characters. A Linux host accepts a
             // name of that length, so the refusal has to come from the console's own limit.
             console.OpenFile("\\" + std::string(127, 'A'), 1, FileMode::Input);
         }},
        {"host refuses the length", 64, fail(HostOperation::Open, ENAMETOOLONG), openInput("file.txt")},
        {"drive not there", 68, nothing, openInput("Z:\\file.txt")},
        {"directory opened for input", 75, nothing, openInput("adir")},
        {"directory opened for output", 75, nothing, createOutput("ADIR")},
        {"may not be opened", 75, fail(HostOperation::Open, EACCES), openInput("file.txt")},
        {"read-only file for output", 75, fail(HostOperation::Open, EACCES), createOutput("file.txt")},
        {"locked by another program", 70, fail(HostOperation::Open, ETXTBSY), openInput("file.txt")},
        {"write-protected disk", 70, fail(HostOperation::Open, EROFS), createOutput("new.txt")},
        {"too many files", 67, fail(HostOperation::Open, EMFILE), openInput("file.txt")},
        {"too many files in the system", 67, fail(HostOperation::Open, ENFILE), createOutput("new.txt")},
        {"already open for output", 55, nothing, [](Console& console) {
             console.OpenFile("file.txt", 1, FileMode::Input);
             // The second open spells the name in capitals, so 55 also depends on matching names
             // without regard to case. Channel 1 must still be open here.
             console.OpenFile("FILE.TXT", 2, FileMode::Output);
         }},
        {"no more lines", 62, nothing, [](Console& console) {
             console.OpenFile("file.txt", 1, FileMode::Input);
             console.ReadFileLine(1);
             // file.txt holds a single line, which the first read uses up. Only the second finds
             // nothing left and gives 62.
             console.ReadFileLine(1);
         }},
        {"not a screen image", 54, nothing, [](Console& console) { console.ShowScreenImage("file.txt"); }},
        {"reading an output channel", 54, nothing, [](Console& console) {
             console.OpenFile("out.lst", 1, FileMode::Output);
             // Channel 1 is open, so the answer is 54 for its mode and not 52 for a closed
             // channel.
             console.ReadFileLine(1);
         }},
        {"disk full at close", 61, fail(HostOperation::Write, ENOSPC), writeThenClose},
        {"quota exhausted at close", 61, fail(HostOperation::Write, EDQUOT), writeThenClose},
        {"file past the size limit at close", 61, fail(HostOperation::Write, EFBIG), writeThenClose},
        {"drive not ready", 71, fail(HostOperation::Read, ENOMEDIUM), readLine},
        {"disk format not recognised", 72, fail(HostOperation::Read, EMEDIUMTYPE), readLine},
        {"other disk fault on reading", 57, fail(HostOperation::Read, EIO), readLine},
        {"other disk fault on writing", 57, fail(HostOperation::Write, EIO), writeThenClose},
        {"write-protected on writing", 70, fail(HostOperation::Write, EROFS), writeThenClose},
        {"directory that cannot be read", 57, fail(HostOperation::ReadDirectory, EIO), openInput("file.txt")},
        {"position below 1", 63, nothing, [](Console& console) {
             console.OpenFile("file.txt", 1, FileMode::Binary);
             // Positions start at 1. The file has 8 bytes and 4 are asked for, so only the
             // position 0 is at fault.
             console.ReadRecordAt(1, 0, 4);
         }},
        {"seek below 1", 63, nothing, [](Console& console) {
             console.OpenFile("file.txt", 1, FileMode::Binary);
             console.SeekFile(1, -1);
         }},
        {"a line longer than a text holds", 14, [](DriveFixture& c) { c.write("file.txt", std::string(33'000, 'x')); },
         readLine},
        {"memory exhausted", 7, fail(HostOperation::Open, ENOMEM), openInput("file.txt")},
        {"width out of range", 5, nothing, [](Console& console) {
             console.OpenFile("out.lst", 1, FileMode::Output);
             // The channel is opened first so that 5 can only be about the width; on a closed
             // channel 52 would be expected.
             console.SetFileWidth(1, 256);
         }},
        {"channel not open", 52, nothing, [](Console& console) { console.ReadFileLine(2); }},
        {"nothing to list", 53, nothing, [](Console& console) { console.ListMatchingFiles("*.QLB"); }},
        {"listing a directory that is not there", 53, nothing,
         [](Console& console) { console.ListMatchingFiles("NODIR\\*.QLB"); }},
        {"listing on a drive that is not there", 68, nothing,
         [](Console& console) { console.ListMatchingFiles("Q:\\*.QLB"); }},
        {"searching with a bad name", 64, nothing, [](Console& console) { console.FirstMatchingFile("a,b"); }},
        {"searching on a drive that is not there", 68, nothing,
         [](Console& console) { console.FirstMatchingFile("Q:a.qlb"); }},
        {"empty name", 64, nothing, openInput("")},
        {"deleting a directory's name only", 53, nothing,
         [](Console& console) { console.DeleteFile("C:\\"); }},
        {"nothing to delete", 53, nothing, [](Console& console) { console.DeleteFile("none.$$$"); }},
        {"deleting a file open on a channel", 55, nothing, [](Console& console) {
             console.OpenFile("file.txt", 2, FileMode::Input);
             // The open file is reached through a pattern in the other case, so the check must
             // apply to the names the pattern matches, not to the text given.
             console.DeleteFile("*.TXT");
         }},
        {"file may not be deleted", 75, fail(HostOperation::Delete, EACCES),
         [](Console& console) { console.DeleteFile("file.txt"); }},
        {"deleting on a write-protected disk", 70, fail(HostOperation::Delete, EROFS),
         [](Console& console) { console.DeleteFile("file.txt"); }},
    };
    for (const ErrorCase& test : cases) {
        // A new fixture for each row keeps planned faults, open channels and deleted files from
        // reaching the next one.
        DriveFixture c;
        c.write("file.txt", "one line");
        std::filesystem::create_directory(c.host("adir"));
        // Runs after the common files exist, so a row may replace them, as the one with the
        // 33,000-character line does.
        test.arrange(c);
        // Only act is inside errorOf, so an error raised while arranging cannot pass for the
        // expected one. EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(errorOf([&] { test.act(*c.console); }), test.number) << test.condition;
    }
}

// Asks the mapping directly, without a console or a drive, which also reaches errno values the
// table above does not plan, such as EPERM and EBUSY.
TEST(FileErrorNumbers, TheOneTableAlsoServesPrinterAndProgramStarts) {
    EXPECT_EQ(dosErrorNumber(ENOENT), ErrorNumber::FileNotFound);
    // The third argument turns the same ENOENT from a missing file into a missing path. The
    // activity is spelled out only to reach it.
    EXPECT_EQ(dosErrorNumber(ENOENT, HostActivity::Disk, true), ErrorNumber::PathNotFound);
    EXPECT_EQ(dosErrorNumber(EISDIR), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(dosErrorNumber(EPERM), ErrorNumber::PathFileAccessError);
    EXPECT_EQ(dosErrorNumber(EBUSY), ErrorNumber::AccessDenied);
    EXPECT_EQ(dosErrorNumber(ENOTDIR), ErrorNumber::PathNotFound);
    // An errno the mapping does not know still gets a number, the general device error.
    EXPECT_EQ(dosErrorNumber(12345), ErrorNumber::DeviceIoError);
    EXPECT_EQ(dosErrorNumber(ETIMEDOUT, HostActivity::Printer), ErrorNumber::DeviceTimeout);
    EXPECT_EQ(dosErrorNumber(EPIPE, HostActivity::Printer), ErrorNumber::DeviceFault);
    EXPECT_EQ(dosErrorNumber(EIO, HostActivity::Printer), ErrorNumber::DeviceIoError);
    EXPECT_EQ(dosErrorNumber(ENOMEM, HostActivity::Spawn), ErrorNumber::OutOfMemory);
    // The activity decides here: ENOENT is FileNotFound for a disk but IllegalFunctionCall for a
    // program start.
    EXPECT_EQ(dosErrorNumber(ENOENT, HostActivity::Spawn), ErrorNumber::IllegalFunctionCall);
}

}  // namespace
}  // namespace dos
