#include "text/Cp437.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

TEST(Cp437, GlyphsOfTheCodePage) {
    struct Glyph {
        unsigned code;
        const char* utf8;
        char ascii;
    };
    for (const Glyph& g : {Glyph{0x00, " ", ' '}, Glyph{0x01, "\u263A", 'o'}, Glyph{0x03, "\u2665", 'v'},
                           Glyph{0x07, "\u2022", '.'}, Glyph{0x0A, "\u25D9", '#'}, Glyph{0x1B, "\u2190", '<'},
                           Glyph{0x41, "A", 'A'}, Glyph{0x7F, "\u2302", '^'}, Glyph{0x80, "\u00C7", 'C'},
                           Glyph{0x82, "\u00E9", 'e'}, Glyph{0x9E, "\u20A7", 'P'}, Glyph{0xB0, "\u2591", '#'},
                           Glyph{0xB3, "\u2502", '|'}, Glyph{0xBA, "\u2551", '|'}, Glyph{0xC4, "\u2500", '-'},
                           Glyph{0xC5, "\u253C", '+'}, Glyph{0xC9, "\u2554", '+'}, Glyph{0xCD, "\u2550", '='},
                           Glyph{0xDB, "\u2588", '#'}, Glyph{0xE1, "\u00DF", 'B'}, Glyph{0xE3, "\u03C0", 'p'},
                           Glyph{0xF8, "\u00B0", 'o'}, Glyph{0xFE, "\u25A0", '#'}, Glyph{0xFF, "\u00A0", ' '}}) {
        EXPECT_EQ(cp437::utf8Glyph(static_cast<std::uint8_t>(g.code)), g.utf8) << std::hex << g.code;
        EXPECT_EQ(cp437::asciiGlyph(static_cast<std::uint8_t>(g.code)), g.ascii) << std::hex << g.code;
    }
}

TEST(Cp437, NoCodeEverReachesTheTerminalAsAControlCharacter) {
    for (unsigned code = 0; code < 256; ++code) {
        const std::string_view utf8 = cp437::utf8Glyph(static_cast<std::uint8_t>(code));
        ASSERT_FALSE(utf8.empty());
        const auto first = static_cast<unsigned char>(utf8[0]);
        EXPECT_TRUE(first >= 0x20 && first != 0x7F) << std::hex << code;
        const auto ascii = static_cast<unsigned char>(cp437::asciiGlyph(static_cast<std::uint8_t>(code)));
        EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << std::hex << code;
    }
}

TEST(Cp437, TypedCharactersComeBackToTheirCode) {
    for (unsigned code = 0x20; code < 0x7F; ++code)
        EXPECT_EQ(cp437::fromUnicode(code), code);
    for (unsigned code = 0x80; code < 0x100; ++code)
        EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(static_cast<std::uint8_t>(code))), code) << std::hex << code;
    // The smileys and arrows of 0x01-0x1F and the house are drawn, not typed:
    // typing them must never make a control key (0x03 is the break key).
    for (unsigned code = 0x01; code < 0x20; ++code)
        EXPECT_EQ(cp437::fromUnicode(cp437::toUnicode(static_cast<std::uint8_t>(code))), std::nullopt);
    EXPECT_EQ(cp437::fromUnicode(0x2302), std::nullopt);
    EXPECT_EQ(cp437::fromUnicode(0x20AC), std::nullopt);  // euro: not in the code page
    EXPECT_EQ(cp437::fromUnicode(0x03B2), 0xE1);          // beta typed for sharp s
}

TEST(Cp437, EveryGlyphReadsBackAsItsCodeControlCodesIncluded) {
    for (unsigned code = 0x01; code < 0x100; ++code)
        EXPECT_EQ(cp437::codeOfGlyph(cp437::toUnicode(static_cast<std::uint8_t>(code))), code) << std::hex << code;
    EXPECT_EQ(cp437::codeOfGlyph(U' '), 0x20);      // the blank of 0x00 is 0x20's
    EXPECT_EQ(cp437::codeOfGlyph(0x20AC), std::nullopt);  // euro: not in the code page
    EXPECT_EQ(cp437::codeOfGlyph(0x03B2), std::nullopt);  // a look-alike is typed, never shown
}

}  // namespace
}  // namespace dos
