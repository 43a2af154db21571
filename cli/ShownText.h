#pragma once
// How the command line writes what it did not make itself: symbol names (code
// page 437 bytes) and host paths (whatever bytes the host has). No control
// byte from a library or a directory ever reaches the output raw.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarsen::cli {

enum class Encoding {
    Utf8,   // a UTF-8 locale: names as the screen's glyphs
    Ascii,  // any other locale: every byte outside 0x20-0x7E as \xHH
};

// A name's code page 437 bytes: as the same glyphs the screen draws (ESC as
// U+2190, 0x80 as U+00C7), or in plain ASCII with \xHH escapes.
std::string shownName(std::string_view name, Encoding encoding);

// The same written at out, which has room for roomForName(name.size())
// bytes; returns the end of what was written.
constexpr std::size_t roomForName(std::size_t length) { return length * 4; }  // "\xHH"; a glyph takes at most 3
char* writeOtherByte(unsigned char byte, Encoding encoding, char* out);
inline char* writeName(std::string_view name, Encoding encoding, char* out) {
    for (const char c : name) {
        if (c >= 0x20 && c < 0x7F)
            *out++ = c;
        else
            out = writeOtherByte(static_cast<unsigned char>(c), encoding, out);
    }
    return out;
}

// A host path: in UTF-8, its characters as they are, with control
// characters and bytes that are not UTF-8 as \xHH; in ASCII, every byte
// outside 0x20-0x7E as \xHH.
std::string shownPath(std::string_view path, Encoding encoding);

// A name the user typed, in code page 437 bytes: in UTF-8 each character that
// is a glyph of the code page becomes its code (so what `symbols` shows can be
// typed back); any other byte stays as it is.
std::string typedName(std::string_view typed, Encoding encoding);

}  // namespace tarsen::cli
