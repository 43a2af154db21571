#include "cli/report/ShownText.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "text/Cp437.h"
#include "text/Utf8.h"

namespace tarsen::cli {

namespace {

void appendEscape(std::string& out, unsigned char byte) {
    constexpr char Digits[] = "0123456789abcdef";
    out += "\\x";
    out += Digits[byte >> 4];
    out += Digits[byte & 0x0F];
}

bool printableAscii(unsigned char byte) { return byte >= 0x20 && byte < 0x7F; }
bool printableAsciiChar(char c) { return printableAscii(static_cast<unsigned char>(c)); }

}  // namespace

bool controlCharacter(char32_t character) { return character < 0x20 || (character >= 0x7F && character < 0xA0); }

char* writeOtherBytes(std::string_view name, Encoding encoding, char* out) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        std::string shown;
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
    std::string out(roomForName(name.size()), '\0');
    out.resize(static_cast<std::size_t>(writeName(name, encoding, out.data()) - out.data()));
    return out;
}

bool shownAsItIs(std::string_view path) { return std::all_of(path.begin(), path.end(), printableAsciiChar); }

std::string shownPath(std::string_view path, Encoding encoding) {
    std::string out;
    out.reserve(path.size());
    while (!path.empty()) {
        // Printable ASCII shows as it is in either encoding: a run of it at once.
        const auto plain =
            static_cast<std::size_t>(std::find_if_not(path.begin(), path.end(), printableAsciiChar) - path.begin());
        out.append(path.substr(0, plain));
        path.remove_prefix(plain);
        if (path.empty()) break;
        const auto byte = static_cast<unsigned char>(path.front());
        if (encoding == Encoding::Utf8) {
            const dos::Utf8Decoded decoded = dos::decodeUtf8(path);
            if (decoded.kind == dos::Utf8Decoded::Kind::Character && !controlCharacter(decoded.character)) {
                out.append(path.substr(0, decoded.length));
                path.remove_prefix(decoded.length);
                continue;
            }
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
        const dos::Utf8Decoded decoded = dos::decodeUtf8(typed);
        const bool character = decoded.kind == dos::Utf8Decoded::Kind::Character;
        const std::size_t length = character ? decoded.length : 1;
        const std::optional<std::uint8_t> code =
            character && decoded.character >= 0x80 ? dos::cp437::codeOfGlyph(decoded.character) : std::nullopt;
        if (code)
            name += static_cast<char>(*code);
        else
            name.append(typed.substr(0, length));
        typed.remove_prefix(length);
    }
    return name;
}

}  // namespace tarsen::cli
