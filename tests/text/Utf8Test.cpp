// The one UTF-8 reading: each boundary of the well-formed ranges on both
// sides, and how far a malformed or cut start reaches.
#include "text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace dos {
namespace {

using Kind = Utf8Decoded::Kind;

TEST(Utf8, OnlyTheShortestFormOfACharacterCounts) {
    struct Case {
        const char* what;
        std::string bytes;
        Kind kind;
        char32_t character;  // of a Character
        std::size_t length;
    };
    const Case cases[] = {
        {"NUL", std::string(1, '\0'), Kind::Character, 0, 1},
        {"DEL", "\x7F", Kind::Character, 0x7F, 1},
        {"the first of two bytes", "\xC2\x80", Kind::Character, 0x80, 2},
        {"the last of two bytes", "\xDF\xBF", Kind::Character, 0x7FF, 2},
        {"the first of three bytes", "\xE0\xA0\x80", Kind::Character, 0x800, 3},
        {"before the surrogates", "\xED\x9F\xBF", Kind::Character, 0xD7FF, 3},
        {"after the surrogates", "\xEE\x80\x80", Kind::Character, 0xE000, 3},
        {"the last of three bytes", "\xEF\xBF\xBF", Kind::Character, 0xFFFF, 3},
        {"the first of four bytes", "\xF0\x90\x80\x80", Kind::Character, 0x10000, 4},
        {"the last character", "\xF4\x8F\xBF\xBF", Kind::Character, 0x10FFFF, 4},
        {"only the first character is read", "\xC3\xA9\xC3\xA9", Kind::Character, 0xE9, 2},
        // Lead bytes that start nothing: a continuation, the overlong C0 and
        // C1, and those past U+10FFFF.
        {"a continuation alone", "\x80", Kind::Invalid, 0, 1},
        {"overlong C0", "\xC0\x80", Kind::Invalid, 0, 1},
        {"overlong C1", "\xC1\xBF", Kind::Invalid, 0, 1},
        {"F5", "\xF5\x80\x80\x80", Kind::Invalid, 0, 1},
        {"FF", "\xFF", Kind::Invalid, 0, 1},
        // A second byte outside the lead's range ends the start at the lead.
        {"overlong three bytes", "\xE0\x9F\xBF", Kind::Invalid, 0, 1},
        {"a surrogate", "\xED\xA0\x80", Kind::Invalid, 0, 1},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", Kind::Invalid, 0, 1},
        {"past U+10FFFF", "\xF4\x90\x80\x80", Kind::Invalid, 0, 1},
        // A byte that does not continue: the start is the bytes before it.
        {"ASCII after a lead", "\xC3" "a", Kind::Invalid, 0, 1},
        {"ASCII as the third byte", "\xE2\x82" "a", Kind::Invalid, 0, 2},
        {"a lead as the fourth byte", "\xF0\x9F\x98\xC3", Kind::Invalid, 0, 3},
        // Well formed as far as the bytes go.
        {"cut after the lead", "\xC3", Kind::Cut, 0, 1},
        {"cut after two of three", "\xE2\x82", Kind::Cut, 0, 2},
        {"cut after three of four", "\xF0\x9F\x98", Kind::Cut, 0, 3},
    };
    for (const Case& c : cases) {
        const Utf8Decoded decoded = decodeUtf8(c.bytes);
        EXPECT_EQ(decoded.kind, c.kind) << c.what;
        EXPECT_EQ(decoded.length, c.length) << c.what;
        if (c.kind == Kind::Character) {
            EXPECT_EQ(decoded.character, c.character) << c.what;
        }
    }
}

}  // namespace
}  // namespace dos
