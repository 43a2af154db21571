#pragma once
// Text inside the program is a string of CP437 bytes, exactly as DOS had it.

#include <string>

#include "text/TextBytes.h"

namespace dos {

using Text = std::string;

// How a PrintText-like operation ends its text.
enum class Ending {
    Newline,   // to column 1 of the next row
    None,      // the cursor stays after the text
    NextZone,  // blanks to the next 14-column print zone, or a newline
};

// The text with the letters a to z in capitals (capital, from text/).
inline Text capitals(Text text) {
    for (char& c : text) c = capital(c);
    return text;
}

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;
// The rows that scroll; row 25 never does.
constexpr int ScrollingRows = ScreenRows - 1;

}  // namespace dos
