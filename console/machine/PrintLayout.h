#pragma once
// How PRINT lays a text out on its line, one rule for the screen, the printer
// and the file channels: a text that does not fit in the rest of a line
// already begun starts a new one; on the screen and the printer a text longer
// than the line goes on over the next; a next-zone ending writes blanks to
// the next 14-column zone, or a newline where that zone would not fit on the
// line.

#include <cstdint>
#include <limits>
#include <string_view>

#include "console/machine/Text.h"

namespace dos {

constexpr int ZoneWidth = 14;

struct PrintLine {
    // What becomes of a text that reaches the end of the line.
    enum class Wrap {
        // A file's: the text stays whole on its line, however long.
        Never,
        // The screen's: the cursor waits past the last column, and the next
        // character starts the next line.
        AtNextCharacter,
        // The printer's: the line ends right after its last character.
        AtOnce,
    };
    static constexpr int NoEnd = std::numeric_limits<int>::max();

    int width;  // characters a line holds (NoEnd: a file without a width)
    Wrap wrap;
};

// Lays text out after column characters already on the line, through out:
// out.characters(piece) for the text's characters, out.newline() for a line
// end, out.blanks(n) for blanks. Gives the characters on the line afterwards.
template <class Out>
int layOut(const PrintLine& line, int column, std::string_view text, Ending ending, Out& out) {
    if (column > 0 && static_cast<std::int64_t>(text.size()) > std::int64_t{line.width} - column) {
        out.newline();
        column = 0;
    }
    if (line.wrap == PrintLine::Wrap::Never) {
        out.characters(text);
        column += static_cast<int>(text.size());
    }
    for (std::size_t done = 0; line.wrap != PrintLine::Wrap::Never && done < text.size();) {
        if (column == line.width) {
            out.newline();
            column = 0;
        }
        const std::string_view piece = text.substr(done, static_cast<std::size_t>(line.width - column));
        out.characters(piece);
        column += static_cast<int>(piece.size());
        done += piece.size();
        if (line.wrap == PrintLine::Wrap::AtOnce && column == line.width) {
            out.newline();
            column = 0;
        }
    }
    switch (ending) {
    case Ending::Newline:
        out.newline();
        return 0;
    case Ending::None:
        return column;
    case Ending::NextZone:
        break;
    }
    const int blanks = ZoneWidth - column % ZoneWidth;
    if (std::int64_t{column} + blanks + ZoneWidth > line.width) {
        out.newline();
        return 0;
    }
    out.blanks(blanks);
    return column + blanks;
}

}  // namespace dos
