#pragma once
// Code page 437, the character set of the DOS screen: the glyph of every one
// of the 256 codes, in UTF-8 or, for terminals that cannot show it, as the
// nearest plain-ASCII character; and the way back, for typed characters and
// for glyphs read back as codes.

#include <cstdint>
#include <optional>
#include <string_view>

namespace dos::cp437 {

// The Unicode character a code is drawn as (0x00 as a blank, 0x01 the smiley,
// 0x7F the house, 0xB3 the vertical line, ...).
char32_t toUnicode(std::uint8_t code);

// The glyph of a code in UTF-8.
std::string_view utf8Glyph(std::uint8_t code);

// The glyph of a code for a terminal without UTF-8: plain ASCII, never a
// control character.
char asciiGlyph(std::uint8_t code);

// The code page 437 code of a typed character, when the code page has it.
// Control codes are never produced: a typed symbol never becomes a control key.
std::optional<std::uint8_t> fromUnicode(char32_t character);

// The code (0x01 to 0xFF) drawn as this character, control codes included:
// a listing's glyph read back as the byte it shows.
std::optional<std::uint8_t> codeOfGlyph(char32_t character);

}  // namespace dos::cp437
