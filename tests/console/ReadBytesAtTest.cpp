// ReadBytesAt: a binary channel read at a position straight into a buffer.
#include <gtest/gtest.h>

#include <cerrno>

#include "tests/console/DriveFixture.h"

namespace dos {
namespace {

using test_support::DriveFixture;
using test_support::errorOf;

TEST(ReadBytesAt, ReadsWhatTheFileHoldsAtThePositionAndMovesPastIt) {
    DriveFixture c;
    c.write("LIB.QLB", "ABCDEFGH");
    c.console->OpenFile("LIB.QLB", 1, FileMode::Binary);
    char buffer[16];
    // Positions count from 1, so position 3 of "ABCDEFGH" is C, and the four bytes read leave the
    // file position at 3 + 4 = 7.
    EXPECT_EQ(c.console->ReadBytesAt(1, 3, std::span<char>(buffer, 4)), 4u);
    EXPECT_EQ(std::string(buffer, 4), "CDEF");
    EXPECT_EQ(c.console->FilePosition(1), 7);
    EXPECT_EQ(c.console->ReadBytesAt(1, 6, buffer), 3u);  // fewer where the file ends
    EXPECT_EQ(std::string(buffer, 3), "FGH");
    // A start beyond the end is no error but an empty read; position 0, before the first byte, is
    // error 63.
    EXPECT_EQ(c.console->ReadBytesAt(1, 100, buffer), 0u);
    EXPECT_EQ(errorOf([&] { c.console->ReadBytesAt(1, 0, buffer); }), 63);

    c.faults().failOn(HostOperation::Read, 1, EIO);
    // The injected failure comes back as error 57 and leaves the channel usable: the next read
    // succeeds.
    EXPECT_EQ(errorOf([&] { c.console->ReadBytesAt(1, 1, buffer); }), 57);
    EXPECT_EQ(c.console->ReadBytesAt(1, 1, std::span<char>(buffer, 2)), 2u);
}

TEST(ReadBytesAt, OnlyABinaryChannelOrNulIsRead) {
    DriveFixture c;
    c.write("TEXT.TXT", "line\r\n");
    c.console->OpenFile("TEXT.TXT", 1, FileMode::Input);
    c.console->OpenFile("NUL", 2, FileMode::Binary);
    char buffer[4];
    // Channel 1 is open but not binary, error 54; channel 3 was never opened, error 52.
    EXPECT_EQ(errorOf([&] { c.console->ReadBytesAt(1, 1, buffer); }), 54);
    EXPECT_EQ(c.console->ReadBytesAt(2, 1, buffer), 0u);
    EXPECT_EQ(errorOf([&] { c.console->ReadBytesAt(3, 1, buffer); }), 52);
}

}  // namespace
}  // namespace dos
