#pragma once
// How the command line writes what it did not make itself: symbol names (code
// page 437 bytes) and host paths (whatever bytes the host has). No control
// byte from a library or a directory ever reaches the output raw.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "text/TextBytes.h"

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
char* writeOtherBytes(std::string_view name, Encoding encoding, char* out);

// Whether every byte is in 0x20-0x7E, as nearly every name is: a long
// listing asks this once per line, so the bytes are tested eight at a time,
// in overlapping words where the length is not a multiple of eight.
inline bool plainAscii(std::string_view text) {
    // A high bit for every byte outside, per byte and without carries: 0x80
    // and above; 0x7F, which 1 lifts to 0x80; below 0x20, which 0x60 does
    // not lift to 0x80.
    const auto outside = [](std::uint64_t word) {
        constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7F, High = 0x8080808080808080;
        return (word | ((word & Low7) + 0x0101010101010101) | ~((word & Low7) + 0x6060606060606060)) & High;
    };
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::uint64_t word;
    if (size >= 8) {
        std::uint64_t found = 0;
        for (std::size_t at = 0; at + 8 < size; at += 8) {
            std::memcpy(&word, bytes + at, sizeof word);
            found |= outside(word);
        }
        std::memcpy(&word, bytes + size - 8, sizeof word);
        return (found | outside(word)) == 0;
    }
    if (size >= 4) {
        std::uint32_t first, last;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + size - 4, sizeof last);
        return outside(first | std::uint64_t{last} << 32) == 0;
    }
    if (size == 0) return true;
    // Blanks, with the first, middle and last bytes in the low three.
    word = 0x2020202020000000 | static_cast<unsigned char>(bytes[0]) |
           static_cast<unsigned char>(bytes[size / 2]) << 8 | static_cast<unsigned char>(bytes[size - 1]) << 16;
    return outside(word) == 0;
}

inline char* writeName(std::string_view name, Encoding encoding, char* out) {
    if (!plainAscii(name)) return writeOtherBytes(name, encoding, out);
    return dos::put(out, name);
}

// C0 controls, DEL and C1 controls: never written as they are.
bool controlCharacter(char32_t character);

// A host path: in UTF-8, its characters as they are, with control
// characters and bytes that are not UTF-8 as \xHH; in ASCII, every byte
// outside 0x20-0x7E as \xHH.
std::string shownPath(std::string_view path, Encoding encoding);
// Whether a path is all printable ASCII, which shows as it is in either encoding.
bool shownAsItIs(std::string_view path);

// A name the user typed, in code page 437 bytes: in UTF-8 each character that
// is a glyph of the code page becomes its code (so what `symbols` shows can be
// typed back); any other byte stays as it is.
std::string typedName(std::string_view typed, Encoding encoding);

}  // namespace tarsen::cli
