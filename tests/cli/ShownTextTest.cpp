// How names and paths are written, and how a typed NAME is matched: every
// byte value on both sides of each boundary, in both encodings.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/library/NamePattern.h"
#include "cli/report/ShownText.h"

namespace tarsen::cli {
namespace {

TEST(ShownText, EveryByteOutsidePlainAsciiIsAGlyphOrAnEscape) {
    for (int value = 1; value < 256; ++value) {
        const char byte = static_cast<char>(value);
        const bool plain = value >= 0x20 && value <= 0x7E;
        // In a word of eight and in the tail after it.
        for (const std::string& name : {std::string(7, 'A') + byte, std::string(9, 'A') + byte + "B"}) {
            EXPECT_EQ(plainAscii(name), plain) << value;
            const std::string ascii = shownName(name, Encoding::Ascii);
            if (plain) {
                EXPECT_EQ(ascii, name);
                EXPECT_EQ(shownName(name, Encoding::Utf8), name);
            } else {
                char escape[5];
                std::snprintf(escape, sizeof escape, "\\x%02x", value);
                EXPECT_NE(ascii.find(escape), std::string::npos) << value;
                const std::string utf8 = shownName(name, Encoding::Utf8);
                EXPECT_EQ(utf8.find(byte), std::string::npos) << "raw byte " << value;
                for (const char c : utf8) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20) << value;
            }
        }
    }
    EXPECT_EQ(shownName("\x1B\x07\x80\x7F", Encoding::Utf8), "←•Ç⌂");
    EXPECT_EQ(shownName("\x1B\x07\x80\x7F", Encoding::Ascii), "\\x1b\\x07\\x80\\x7f");
}

TEST(ShownText, PathsKeepTheirCharactersButNotControlsOrStrayBytes) {
    EXPECT_EQ(shownPath("libs/Grüße.qlb", Encoding::Utf8), "libs/Grüße.qlb");
    EXPECT_EQ(shownPath("libs/Grüße.qlb", Encoding::Ascii), "libs/Gr\\xc3\\xbc\\xc3\\x9fe.qlb");
    EXPECT_EQ(shownPath("a\x1B[2Jb\x7F", Encoding::Utf8), "a\\x1b[2Jb\\x7f");
    EXPECT_EQ(shownPath("bad\xFF\xC3(", Encoding::Utf8), "bad\\xff\\xc3(");          // not UTF-8
    EXPECT_EQ(shownPath("\xC2\x85" "c1", Encoding::Utf8), "\\xc2\\x85c1");           // a C1 control
    EXPECT_EQ(shownPath("\xE0\x80\xAF", Encoding::Utf8), "\\xe0\\x80\\xaf");         // overlong
}

TEST(ShownText, TypedGlyphsBecomeTheirCodes) {
    EXPECT_EQ(typedName("ÇÜ←x", Encoding::Utf8), "\x80\x9A\x1B" "x");
    EXPECT_EQ(typedName("ÇÜ", Encoding::Ascii), "ÇÜ");       // bytes as they are
    EXPECT_EQ(typedName("€", Encoding::Utf8), "€");           // no such glyph: never matches a code
}

TEST(NamePattern, LettersAToZInAnyCaseWildcardsForRunsAndBytes) {
    struct Match {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Match table[] = {
        {"drawbox", "DRAWBOX", true},  {"DRAWBOX", "DrawBox", true}, {"DRAWBOX", "DRAWBOX2", false},
        {"DRAW*", "DRAW", true},       {"DRAW*", "DRAWLINE", true},  {"*BOX", "DRAWBOX", true},
        {"*BOX", "BOXES", false},      {"D*W*X", "DRAWBOX", true},   {"?RAWBOX", "DRAWBOX", true},
        {"?", "", false},              {"*", "", true},              {"", "", true},
        {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},        {"\x80", "\x87", false},
        {"ç", "Ç", false},  // only a to z have capitals
        {"__CHK*", "__chkstk", true},
    };
    for (const Match& m : table) EXPECT_EQ(NamePattern(m.pattern).matches(m.name), m.matches) << m.pattern << " " << m.name;
}

}  // namespace
}  // namespace tarsen::cli
