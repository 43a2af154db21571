#pragma once
// How the command line writes what it did not make itself: symbol names (code
// page 437 bytes) and host paths (whatever bytes the host has). No control
// byte from a library or a directory ever reaches the output raw.

#include <cstddef>
#include <cstdint>
#include <cstring>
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
char* writeOtherBytes(std::string_view name, Encoding encoding, char* out);

// Whether every byte is in 0x20-0x7E, as nearly every name is: eight bytes a
// step, since a long listing asks this once per line.
inline bool plainAscii(std::string_view text) {
    constexpr std::uint64_t Low7 = 0x7F7F7F7F7F7F7F7F, High = 0x8080808080808080;
    std::uint64_t outside = 0;  // a high bit for every byte found outside
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        // Per byte, without carries: 0x80 and above; 0x7F, which 1 lifts to
        // 0x80; below 0x20, which 0x60 does not lift to 0x80.
        outside |= (word | ((word & Low7) + 0x0101010101010101) | ~((word & Low7) + 0x6060606060606060)) & High;
    }
    for (; at < text.size(); ++at)
        outside |= static_cast<unsigned char>(text[at] - 0x20) > 0x5E;
    return outside == 0;
}

inline char* writeName(std::string_view name, Encoding encoding, char* out) {
    if (!plainAscii(name)) return writeOtherBytes(name, encoding, out);
    std::memcpy(out, name.data(), name.size());
    return out + name.size();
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
