/*
 * Checks buildQlb's output byte by byte: table and name offsets, names placed before the header,
 * the executable's size fields, and the refusal of oversized tables. Expected bytes are spelled
 * out by hand or read back at fixed offsets, so the builder is not checked against itself.
 */
#include "tests/support/QlbBuilder.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tarsen::fixtures {
namespace {

// Taking ints lets values above 0x7F be listed without a narrowing error.
Bytes hex(std::initializer_list<int> values) {
    Bytes bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

TEST(QlbBuilder, WritesTheSmallSampleLibraryByteForByte) {
    // The header lands at (2 + 1) * 16 + 0x10 = 0x40, right after these bytes.
    Bytes expected(0x40, '\0');
    expected.replace(0, 2, "MZ");
    expected[0x08] = 0x02;  // CPARHDR
    expected[0x14] = 0x10;  // IP
    expected[0x16] = 0x01;  // CS
    // Offsets count from the header: code entries start at 12, and two entries plus an end entry
    // take 24 bytes, so data starts at 36 (0x24).
    expected += hex({0, 0, 0, 0, 0, 0, 0x75, 0x6C, 0x0C, 0x00, 0x24, 0x00});
    expected += hex({0x01, 0, 0x34, 0, 0, 0, 0, 0});
    expected += hex({0x01, 0, 0x3C, 0, 0, 0, 0, 0});
    expected += Bytes(8, '\0');
    expected += hex({0x01, 0, 0x45, 0, 0, 0, 0, 0});
    expected += Bytes(8, '\0');
    expected += Bytes("DRAWBOX") + '\0' + "ReadKeys" + '\0' + "SCORES" + '\0';
    ASSERT_EQ(expected.size(), 140u);

    EXPECT_EQ(buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"})), expected);
}

TEST(QlbBuilder, NamesBeforeTheHeaderGetNegativeOffsetsAndSharedNamesAreStoredOnce) {
    QlbOptions options;
    options.entrySegment = 4;  // header at offset 0x70
    options.names = NamePlace::BeforeHeader;
    options.shareNames = true;
    const Bytes bytes = buildQlb(symbols({"AB", "AB"}), symbols({"C"}), options);
    const std::size_t header = headerOffset(options);
    ASSERT_EQ(header, 0x70u);
    // Names "AB\0C\0" stored once each, ending right before the header.
    EXPECT_EQ(bytes.substr(header - 5, 5), Bytes("AB") + '\0' + "C" + '\0');
    // The unsigned casts prevent sign extension; the 16-bit cast then turns 0xFFFB into -5.
    auto nameStart = [&](std::size_t entry) {
        return static_cast<std::int16_t>(static_cast<unsigned char>(bytes[entry + 2]) |
                                         static_cast<unsigned char>(bytes[entry + 3]) << 8);
    };
    EXPECT_EQ(nameStart(header + 12), -5);
    EXPECT_EQ(nameStart(header + 20), -5);
    EXPECT_EQ(nameStart(header + 36), -2);  // past the code table's end entry
}

TEST(QlbBuilder, AnExecutableSizeIsWholePagesAndTheLastPagesBytes) {
    // {size, last-page byte count, page count}: a full last page counts 0.
    const std::size_t cases[][3] = {{140, 140, 1}, {512, 0, 1}, {1000, 488, 2}, {1024, 0, 2}};
    // For example, 1000 is one full page of 512 plus 488 bytes, so two pages.
    for (const auto& [size, lastPage, pages] : cases) {
        QlbOptions options;
        options.executableSize = size;
        const Bytes bytes = buildQlb(symbols({"A"}), {}, options);
        EXPECT_EQ(bytes.substr(0, 6), Bytes("MZ") + static_cast<char>(lastPage & 0xFF) +
                                          static_cast<char>(lastPage >> 8) + static_cast<char>(pages) + '\0')
            << size;
    }
}

TEST(QlbBuilder, RefusesOffsetsThatDoNotFitSixteenBits) {
    // With its end entry this table takes 5001 * 8 = 40,008 bytes, putting the data table beyond
    // 32,767, the largest signed 16-bit offset.
    std::vector<QlbSymbol> many(5000, QlbSymbol{"X"});
    EXPECT_THROW(buildQlb(many, {}), std::invalid_argument);
}

}  // namespace
}  // namespace tarsen::fixtures
