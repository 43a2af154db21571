/*
 * Parses a palette and screen sources into grids of character and attribute cells, and turns a
 * grid into image file bytes. loadScreenSources reads the palette first, because parseScreenSource
 * looks up each colour letter as it meets it. The text and colour layers fill different members of
 * the same cells, so their sections may come in either order. Faults leave as std::runtime_error:
 * the parsers put the line number in front where one line is to blame, and the loader adds the
 * path of the screen source.
 */
#include "screens/ScreenSource.h"

#include "text/Cp437.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tarsen::screens {

namespace {

// Each light colour is its dark one plus 8: blue 1, light blue 9; brown 6, yellow 14. parsePalette
// relies on this numbering when it builds attributes and limits backgrounds to 0 to 7.
constexpr std::array<std::pair<std::string_view, int>, 16> ColourNames{{
    {"black", 0}, {"blue", 1}, {"green", 2}, {"cyan", 3},
    {"red", 4}, {"magenta", 5}, {"brown", 6}, {"light grey", 7},
    {"dark grey", 8}, {"light blue", 9}, {"light green", 10}, {"light cyan", 11},
    {"light red", 12}, {"light magenta", 13}, {"yellow", 14}, {"white", 15},
}};

[[noreturn]] void fail(int line, const std::string& what) {
    throw std::runtime_error("line " + std::to_string(line) + ": " + what);
}

std::string trimmedBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    // Text of blanks alone ends here; otherwise npos would reach substr as a start position, which
    // throws std::out_of_range.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The match is exact, case included: "Blue" is refused.
int colourNamed(const std::string& name, int line) {
    for (const auto& [colourName, number] : ColourNames)
        if (name == colourName) return number;
    fail(line, "unknown colour \"" + name + "\"");
}

// Empty lines are kept, because they count as screen rows and in line numbers. A newline at the
// very end adds no further line.
std::vector<std::string> linesOf(const std::string& source) {
    std::vector<std::string> lines;
    std::istringstream in(source);
    for (std::string line; std::getline(in, line);) {
        // Without this, a source with CRLF endings would never match "[text]", and each full row
        // would be one character too long.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The Unicode characters of a UTF-8 line.
std::u32string decoded(std::string_view text, int line) {
    std::u32string result;
    while (!text.empty()) {
        const dos::Utf8Decoded character = dos::decodeUtf8(text);
        // Fails before the length is used, so only a whole character moves the loop on.
        if (character.kind != dos::Utf8Decoded::Kind::Character) fail(line, "not UTF-8");
        result += character.character;
        text.remove_prefix(character.length);
    }
    return result;
}

}  // namespace

Palette parsePalette(const std::string& source) {
    Palette palette;
    int number = 0;
    for (const std::string& raw : linesOf(source)) {
        ++number;
        const std::string line = trimmedBlanks(raw);
        // A "#" here always starts a comment, so it cannot serve as a colour letter.
        if (line.empty() || line[0] == '#') continue;
        // "K  yellow on blue"
        const std::size_t on = line.find(" on ");
        // The length is tested first, so that line[1] exists when it is read. In "K  yellow on
        // blue", on is 9: the foreground is cut from 2 for 7 characters, the background from 13 to
        // the end.
        if (line.size() < 3 || line[1] != ' ' || on == std::string::npos)
            fail(number, "expected \"LETTER FOREGROUND on BACKGROUND\"");
        const int foreground = colourNamed(trimmedBlanks(line.substr(2, on - 2)), number);
        const int background = colourNamed(trimmedBlanks(line.substr(on + 4)), number);
        if (background > 7) fail(number, "a background must be one of the eight dark colours");
        // The background goes in the high four bits: yellow on blue is 1 * 16 + 14 = 30. With
        // backgrounds up to 7 the result is at most 127. emplace keeps the first definition and
        // returns false for a repeated letter.
        if (!palette.emplace(line[0], static_cast<std::uint8_t>(background * 16 + foreground)).second)
            fail(number, std::string("letter ") + line[0] + " defined twice");
    }
    // parseScreenSource pads short colour rows with ".", so every palette must define it.
    if (!palette.contains('.')) throw std::runtime_error("the palette has no default letter \".\"");
    return palette;
}

ScreenSource parseScreenSource(const std::string& source, const Palette& palette) {
    ScreenSource screen;
    enum class Section { None, Text, Colours } section = Section::None;
    int textRow = 0;
    int colourRow = 0;
    int number = 0;
    for (const std::string& line : linesOf(source)) {
        ++number;
        // Headings are recognised in every section, so a row that reads exactly "[text]" or
        // "[colours]" cannot be drawn.
        if (line == "[text]") {
            section = Section::Text;
            continue;
        }
        if (line == "[colours]") {
            section = Section::Colours;
            continue;
        }
        // Only before the first heading are blank and "#" lines skipped; after it each such line
        // is a row of the screen.
        if (section == Section::None) {
            if (line.empty() || line[0] == '#') continue;
            if (line.rfind("image: ", 0) != 0) fail(number, "expected \"image: NAME\"");
            screen.imageName = line.substr(7);
            continue;
        }
        if (section == Section::Text) {
            // Checked before any cell is written, which keeps the index within the grid. An empty
            // line between the 25th row and the next heading counts as row 26 and fails.
            if (++textRow > dos::ScreenRows) fail(number, "more than 25 text rows");
            const std::u32string characters = decoded(line, number);
            // Counted after decoding, so a character of several UTF-8 bytes takes one column.
            if (characters.size() > dos::ScreenColumns) fail(number, "more than 80 characters");
            for (int column = 1; column <= dos::ScreenColumns; ++column) {
                const char32_t character =
                    column <= static_cast<int>(characters.size()) ? characters[column - 1] : U' ';
                const std::optional<std::uint8_t> code = dos::cp437::fromUnicode(character);
                if (!code) fail(number, "column " + std::to_string(column) + " has no CP437 glyph");
                // Rows and columns count from 1, cells from 0: row 2, column 1 is cell 80, and row
                // 25, column 80 is cell 1999.
                screen.cells[(textRow - 1) * dos::ScreenColumns + column - 1].character = *code;
            }
        } else {
            if (++colourRow > dos::ScreenRows) fail(number, "more than 25 colour rows");
            if (line.size() > dos::ScreenColumns) fail(number, "more than 80 colour letters");
            for (int column = 1; column <= dos::ScreenColumns; ++column) {
                const char letter = column <= static_cast<int>(line.size()) ? line[column - 1] : '.';
                const auto found = palette.find(letter);
                if (found == palette.end())
                    fail(number, std::string("colour letter ") + letter + " is not in the palette");
                screen.cells[(colourRow - 1) * dos::ScreenColumns + column - 1].attribute = found->second;
            }
        }
    }
    if (screen.imageName.empty()) throw std::runtime_error("no \"image: NAME\" line");
    // Surplus rows have already failed, so this catches missing ones, and a section left out
    // altogether.
    if (textRow != dos::ScreenRows || colourRow != dos::ScreenRows)
        throw std::runtime_error("a screen needs 25 text rows and 25 colour rows");
    return screen;
}

dos::Text imageFile(const dos::CellGrid& cells) {
    constexpr unsigned Segment = 0xB800;
    constexpr unsigned Length = dos::ScreenRows * dos::ScreenColumns * 2;
    dos::Text file;
    file += static_cast<char>(0xFD);
    // Each field is written low byte first: 0xB800 as 00 B8, and the length 4000 (0x0FA0) as A0
    // 0F.
    for (unsigned field : {Segment, 0u, Length}) {
        file += static_cast<char>(field & 0xFF);
        file += static_cast<char>(field >> 8);
    }
    for (const dos::Cell& cell : cells) {
        file += static_cast<char>(cell.character);
        file += static_cast<char>(cell.attribute);
    }
    return file;
}

std::vector<ScreenSource> loadScreenSources(const std::filesystem::path& directory) {
    const auto contents = [](const std::filesystem::path& file) {
        // Binary mode hands the bytes over unchanged; linesOf deals with the line endings.
        std::ifstream in(file, std::ios::binary);
        if (!in) throw std::runtime_error("cannot read " + file.string());
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const Palette palette = parsePalette(contents(directory / "palette.txt"));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        if (entry.path().extension() == ".txt" && entry.path().filename() != "palette.txt")
            files.push_back(entry.path());
    // directory_iterator promises no order, so sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    std::vector<ScreenSource> screens;
    for (const auto& file : files) {
        // One faulty source ends the whole load; no partial list is returned.
        try {
            screens.push_back(parseScreenSource(contents(file), palette));
        } catch (const std::runtime_error& fault) {
            throw std::runtime_error(file.string() + ": " + fault.what());
        }
    }
    return screens;
}

}  // namespace tarsen::screens
