#pragma once
// Text inside the program is a string of CP437 bytes, exactly as DOS had it.

#include <string>

namespace dos {

using Text = std::string;

// How a PrintText-like operation ends its text.
enum class Ending {
    Newline,   // to column 1 of the next row
    None,      // the cursor stays after the text
    NextZone,  // blanks to the next 14-column print zone, or a newline
};

// Capitals change only the letters a to z, as DOS compares names and keys.
constexpr char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
inline Text capitals(Text text) {
    for (char& c : text) c = capital(c);
    return text;
}

constexpr int ScreenRows = 25;
constexpr int ScreenColumns = 80;
// The rows that scroll; row 25 never does.
constexpr int ScrollingRows = ScreenRows - 1;

}  // namespace dos
