/*
 * Decodes the one character at the front of the bytes. The lead byte settles the length and the
 * second byte's range, then a loop checks and adds the remaining bytes.
 */
#include "text/Utf8.h"

namespace dos {

Utf8Decoded decodeUtf8(std::string_view bytes) {
    using Kind = Utf8Decoded::Kind;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {Kind::Character, lead, 1};
    std::size_t length = 0;
    char32_t character = 0;
    // The second byte's range: narrower after the leads whose full range
    // would allow overlong forms, surrogates or characters past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {Kind::Invalid, 0, 1};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == bytes.size()) return {Kind::Cut, 0, i};
        const unsigned char next = byte(i);
        // The offending byte is left out of the length, so it can be read next as a lead: E2 41
        // gives Invalid with length 1.
        if (next < low || next > high) return {Kind::Invalid, 0, i};
        low = 0x80;
        high = 0xBF;
        // Each byte adds six bits: E2 82 AC goes 0x02, 0x82, 0x20AC.
        character = character << 6 | (next & 0x3F);
    }
    return {Kind::Character, character, length};
}

}  // namespace dos
