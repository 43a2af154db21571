/*
 * Checks the screen images in the screens directory against the text sources they are made from,
 * and the parser that reads those sources. loadScreenSources gives one ScreenSource per image,
 * with its name and cells, and imageFile turns the cells into the bytes of the image. Other tests
 * look at single cells, because the program writes into fixed fields that the images must leave
 * blank. The parser tests build small sources in memory and expect faults that name a line.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "screens/ScreenSource.h"

namespace tarsen::screens {
namespace {

// Without TARSEN_SOURCE_DIR the tests must be run from the source directory, since "." is used.
std::filesystem::path screensDirectory() {
    const char* source = std::getenv("TARSEN_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "screens";
}

// Binary mode keeps each byte as it is. A file that cannot be opened gives an empty string, which
// then fails the size check.
std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result refers into the vector passed in, so a caller must keep that vector alive or copy the
// screen in the same statement.
const ScreenSource& screenNamed(const std::vector<ScreenSource>& screens, const std::string& name) {
    for (const ScreenSource& screen : screens)
        if (screen.imageName == name) return screen;
    throw std::runtime_error("no source for " + name);
}

// Rows and columns count from 1 and cells from 0: row 2, column 6 is cell 80 + 5 = 85.
const dos::Cell& cellAt(const ScreenSource& screen, int row, int column) {
    return screen.cells[(row - 1) * dos::ScreenColumns + column - 1];
}

TEST(ScreenImages, CommittedImagesAreWhatTheirSourcesMake) {
    const std::vector<ScreenSource> screens = loadScreenSources(screensDirectory());
    std::set<std::string> names;
    for (const ScreenSource& screen : screens) {
        names.insert(screen.imageName);
        const std::string committed = contents(screensDirectory() / screen.imageName);
        // 7 header bytes and 2000 cells of 2 bytes each.
        EXPECT_EQ(committed.size(), 4007u) << screen.imageName;
        EXPECT_TRUE(committed == imageFile(screen.cells))
            << screen.imageName << " differs from its source: run build/make_screens screens";
    }
    EXPECT_EQ(names, (std::set<std::string>{"cs.ovl", "hdr2.ovl", "main.ovl", "list.ovl", "DEFSET.OVL",
                                            "soreg.ovl"}));
}

TEST(ScreenImages, ImageFileHasTheColourTextScreenHeader) {
    dos::CellGrid cells;
    cells[0] = dos::Cell{'A', 0x1E};
    cells[1999] = dos::Cell{0xDB, 0x07};
    const std::string file = imageFile(cells);
    ASSERT_EQ(file.size(), 4007u);
    // The length 7 is needed because the header contains zero bytes, at which a plain literal
    // would end.
    EXPECT_EQ(file.substr(0, 7), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
    EXPECT_EQ(file.substr(7, 2), "A\x1E");
    // Cell 1999 is the last one and starts at 7 + 2 * 1999 = 4005, character first and colour
    // second.
    EXPECT_EQ(file.substr(4005, 2), "\xDB\x07");
}

// The program writes its clock and date in light grey on black on these two.
TEST(ScreenImages, ClockAndDateFieldsAreBlankAndBlack) {
    const std::vector<ScreenSource> screens = loadScreenSources(screensDirectory());
    for (const char* name : {"main.ovl", "list.ovl"}) {
        const ScreenSource& screen = screenNamed(screens, name);
        for (int column : {6, 7, 8, 9, 10, 11, 12, 13, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75})
            EXPECT_EQ(cellAt(screen, 2, column), (dos::Cell{' ', 0x07})) << name << " column " << column;
    }
}

TEST(ScreenImages, DefaultsFormLeavesItsEntryFieldsBlackWithALabelBefore) {
    // The temporary vector is gone after this statement, so the screen is copied and not held by
    // reference.
    const ScreenSource form = screenNamed(loadScreenSources(screensDirectory()), "DEFSET.OVL");
    // These are the places where the form echoes its entries, so a moved field must change here
    // and in the form together. One blank cell separates the label from the field: for row 6 the
    // label ends at column 43 and the field starts at 45.
    for (const auto& [row, column] : {std::pair{6, 45}, {8, 55}, {11, 56}, {13, 36}, {15, 44}}) {
        EXPECT_EQ(cellAt(form, row, column - 1).character, ' ') << "row " << row;
        EXPECT_NE(cellAt(form, row, column - 2).character, ' ') << "row " << row;
        for (int c = column; c < dos::ScreenColumns; ++c)
            EXPECT_EQ(cellAt(form, row, c), (dos::Cell{' ', 0x07})) << "row " << row << " column " << c;
    }
}

TEST(ScreenSource, FaultsNameTheirLine) {
    const Palette palette = parsePalette(".  light grey on black\nk  yellow on blue\n");
    EXPECT_EQ(palette.at('k'), 0x1E);
    const auto source = [](const std::string& textRow, const std::string& colourRow) {
        std::string s = "image: x.ovl\n[text]\n" + textRow + "\n";
        for (int i = 1; i < 25; ++i) s += "\n";
        s += "[colours]\n" + colourRow + "\n";
        for (int i = 1; i < 25; ++i) s += "\n";
        return s;
    };
    // The two box characters take three bytes each in UTF-8 but one cell each. Cells past the end
    // of a short row become light grey blanks, as cell 79 shows.
    const ScreenSource screen = parseScreenSource(source("╔═A", "k.k"), palette);
    EXPECT_EQ(screen.cells[0], (dos::Cell{0xC9, 0x1E}));
    EXPECT_EQ(screen.cells[1], (dos::Cell{0xCD, 0x07}));
    EXPECT_EQ(screen.cells[2], (dos::Cell{'A', 0x1E}));
    EXPECT_EQ(screen.cells[79], (dos::Cell{' ', 0x07}));

    // In turn: a character with no screen code, a text row of 81 columns, a colour key the palette
    // lacks, and a colour row of 81 columns.
    for (const auto& [text, colours] : {std::pair<std::string, std::string>{"€", ""},
                                        {std::string(81, 'x'), ""},
                                        {"", "z"},
                                        {"", std::string(81, '.')}}) {
        try {
            parseScreenSource(source(text, colours), palette);
            ADD_FAILURE() << "accepted " << text << " / " << colours;
        } catch (const std::runtime_error& fault) {
            EXPECT_NE(std::string(fault.what()).find("line "), std::string::npos) << fault.what();
        }
    }
    // The same "k" line was accepted above together with a "." line, so the missing "." is what
    // fails here.
    EXPECT_THROW(parsePalette("k  yellow on blue\n"), std::runtime_error);
    EXPECT_THROW(parsePalette(".  grey on black\n"), std::runtime_error);
    EXPECT_THROW(parsePalette(".  black on yellow\n"), std::runtime_error);
}

// A text row is UTF-8 in its shortest form: an overlong A or a surrogate is
// no character at all.
TEST(ScreenSource, TextRowsAreWellFormedUtf8) {
    const Palette palette = parsePalette(".  light grey on black\n");
    // Decoded without a length check, the first two would both give 0x41, the letter A; the third
    // would give the surrogate U+D800.
    for (const std::string& row : {std::string("\xC1\x81"), std::string("\xE0\x81\x81"), std::string("\xED\xA0\x80")}) {
        const std::string source = "image: x.ovl\n[text]\n" + row + "\n";
        try {
            parseScreenSource(source, palette);
            ADD_FAILURE() << "accepted " << testing::PrintToString(row);
        } catch (const std::runtime_error& fault) {
            // The source stops after this row, so the bad bytes must be reported before the
            // missing rows are.
            EXPECT_STREQ(fault.what(), "line 3: not UTF-8");
        }
    }
}

}  // namespace
}  // namespace tarsen::screens
