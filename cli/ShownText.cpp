#include "cli/ShownText.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "console/machine/Cp437.h"

namespace tarsen::cli {

namespace {

// Two digits even for small values, 0x0A as \x0a, so an escape is four bytes, the most roomForName
// allows for a byte.
void appendEscape(std::string& out, unsigned char byte) {
    constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 0x0F];
}

bool printableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }

// The code page 437 code drawn as this character; control codes included,
// since their glyphs are what a listing shows for them.
std::optional<std::uint8_t> codeOfGlyph(char32_t character) {
    for (unsigned code = 1; code <= 0xFF; ++code)
        if (dos::cp437::toUnicode(static_cast<std::uint8_t>(code)) == character)
            return static_cast<std::uint8_t>(code);
    return std::nullopt;
}

}  // namespace

bool controlCharacter(char32_t character) { return character < 0x20 || (character >= 0x7F && character < 0xA0); }

std::optional<Utf8Character> decodeUtf8(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return Utf8Character{lead, 1};
    std::size_t length = 0;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        character = character << 6 | (byte(i) & 0x3F);
    }
    const bool overlong = (length == 3 && character < 0x800) || (length == 4 && character < 0x10000);
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    if (overlong || surrogate || character > 0x10FFFF) return std::nullopt;
    return Utf8Character{character, length};
}

char* writeOtherBytes(std::string_view name, Encoding encoding, char* out) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        std::string shown;
        // Control bytes fail this too, so in UTF-8 they become glyphs and never go out raw.
        if (printableAscii(byte))
            shown = c;
        else if (encoding == Encoding::Utf8)
            shown = dos::cp437::utf8Glyph(byte);
        else
            appendEscape(shown, byte);
        out = std::copy(shown.begin(), shown.end(), out);
    }
    return out;
}

std::string shownName(std::string_view name, Encoding encoding) {
    // Made for the worst case, then cut: the name A, 0x1B, B gets 12 bytes and in ASCII keeps 6,
    // A\x1bB.
    std::string out(roomForName(name.size()), '\0');
    out.resize(static_cast<std::size_t>(writeName(name, encoding, out.data()) - out.data()));
    return out;
}

std::string shownPath(std::string_view path, Encoding encoding) {
    std::string out;
    while (!path.empty()) {
        const auto byte = static_cast<unsigned char>(path.front());
        std::optional<Utf8Character> decoded;
        if (encoding == Encoding::Utf8) decoded = decodeUtf8(path);
        if (decoded && !controlCharacter(decoded->character)) {
            out.append(path.substr(0, decoded->length));
            path.remove_prefix(decoded->length);
            continue;
        }
        if (encoding == Encoding::Ascii && printableAscii(byte))
            out += path.front();
        else
            appendEscape(out, byte);
        path.remove_prefix(1);
    }
    return out;
}

std::string typedName(std::string_view typed, Encoding encoding) {
    if (encoding != Encoding::Utf8) return std::string(typed);
    std::string name;
    while (!typed.empty()) {
        const std::optional<Utf8Character> decoded = decodeUtf8(typed);
        const std::size_t length = decoded ? decoded->length : 1;
        const std::optional<std::uint8_t> code =
            decoded && decoded->character >= 0x80 ? codeOfGlyph(decoded->character) : std::nullopt;
        if (code)
            name += static_cast<char>(*code);
        else
            name.append(typed.substr(0, length));
        typed.remove_prefix(length);
    }
    return name;
}

}  // namespace tarsen::cli
