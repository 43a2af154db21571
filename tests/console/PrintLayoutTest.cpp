/*
 * Runs one table of cases through layOut and checks both what it draws and the column it returns,
 * for screen, printer and file lines. layOut writes into a sink with characters, newline and
 * blanks; Drawn joins these calls into one string, so that line ends and runs of blanks compare as
 * plain text. Each case brings its own start column and gets a fresh sink, so none depends on
 * another.
 */
#include "console/machine/PrintLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace dos {
namespace {

// The layout written out: a line end as "|", a blank as ".".
struct Drawn {
    std::string text;
    void characters(std::string_view piece) { text += piece; }
    void newline() { text += '|'; }
    void blanks(int count) { text.append(static_cast<std::size_t>(count), '.'); }
};

// Screen and printer share a width and differ in when a full line ends: 80 characters with
// Ending::Newline give one line end on the screen but two on the printer, which has already ended
// the line when the newline comes.
constexpr PrintLine ScreenLine{ScreenColumns, PrintLine::Wrap::AtNextCharacter};
constexpr PrintLine PrinterLine{ScreenColumns, PrintLine::Wrap::AtOnce};
constexpr PrintLine FileLine{PrintLine::NoEnd, PrintLine::Wrap::Never};
constexpr PrintLine FileOf20{20, PrintLine::Wrap::Never};

std::string x(int n) { return std::string(static_cast<std::size_t>(n), 'x'); }

TEST(PrintLayout, OneRuleForTheScreenThePrinterAndFiles) {
    struct Case {
        const char* what;
        PrintLine line;
        int column;
        std::string text;
        Ending ending;
        std::string drawn;
        int columnAfter;
    };
    // Zones are 14 columns wide: "ab" at column 0 leaves 2, and 12 blanks reach 14. From column 60
    // it leaves 62; the next zone would cover 70 to 84, past 80, so the line ends instead.
    const Case cases[] = {
        {"a text that fits follows on the line", ScreenLine, 70, x(10), Ending::None, x(10), 80},
        {"one that does not starts a new line", ScreenLine, 70, x(11), Ending::None, "|" + x(11), 11},
        {"at column 0 nothing starts a new line first", ScreenLine, 0, x(85), Ending::None, x(80) + "|" + x(5), 5},
        {"the screen's full line ends at the next character", ScreenLine, 0, x(80), Ending::Newline, x(80) + "|", 0},
        {"the printer's at once", PrinterLine, 0, x(80), Ending::Newline, x(80) + "||", 0},
        {"the printer's line after 80", PrinterLine, 0, x(80), Ending::None, x(80) + "|", 0},
        {"the printer wraps a long text", PrinterLine, 10, x(150), Ending::None, "|" + x(80) + "|" + x(70), 70},
        {"a file's text stays whole", FileLine, 0, x(100), Ending::None, x(100), 100},
        {"and so does one past a file's width", FileOf20, 0, x(30), Ending::None, x(30), 30},
        {"a file's fit test is its width", FileOf20, 5, x(16), Ending::None, "|" + x(16), 16},
        {"blanks to the next zone", ScreenLine, 0, "ab", Ending::NextZone, "ab" + std::string(12, '.'), 14},
        {"a zone that would pass 80 is a newline", ScreenLine, 60, "ab", Ending::NextZone, "ab|", 0},
        {"the same on the printer", PrinterLine, 60, "ab", Ending::NextZone, "ab|", 0},
        {"a file without a width has zones without end", FileLine, 60, "ab", Ending::NextZone, "ab........", 70},
        {"a full screen line meets a zone with a newline", ScreenLine, 0, x(80), Ending::NextZone, x(80) + "|", 0},
        {"a full printer line with blanks", PrinterLine, 0, x(80), Ending::NextZone,
         x(80) + "|" + std::string(14, '.'), 14},
    };
    for (const Case& c : cases) {
        Drawn drawn;
        EXPECT_EQ(layOut(c.line, c.column, c.text, c.ending, drawn), c.columnAfter) << c.what;
        EXPECT_EQ(drawn.text, c.drawn) << c.what;
    }
}

}  // namespace
}  // namespace dos
