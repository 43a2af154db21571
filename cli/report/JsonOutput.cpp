#include "cli/report/JsonOutput.h"

#include <algorithm>
#include <cstdint>

#include "cli/report/ShownText.h"
#include "text/TextBytes.h"
#include "text/Utf8.h"

namespace tarsen::cli {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

void appendEscaped(std::string& out, char32_t character) {
    switch (character) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
    }
    constexpr char Digits[] = "0123456789abcdef";
    out += "\\u00";
    out += Digits[character >> 4 & 0x0F];
    out += Digits[character & 0x0F];
}

// Whether a plain ASCII name goes into a JSON string as it is.
bool needsNoEscape(std::string_view name) {
    return plainAscii(name) && name.find_first_of("\"\\") == std::string_view::npos;
}

}  // namespace

bool appendJsonString(std::string& out, std::string_view bytes) {
    bool utf8 = true;
    out += '"';
    while (!bytes.empty()) {
        const dos::Utf8Decoded decoded = dos::decodeUtf8(bytes);
        if (decoded.kind != dos::Utf8Decoded::Kind::Character) {
            out += ReplacementCharacter;
            utf8 = false;
            bytes.remove_prefix(1);
            continue;
        }
        const char32_t character = decoded.character;
        if (character == '"' || character == '\\' || controlCharacter(character))
            appendEscaped(out, character);
        else
            out.append(bytes.substr(0, decoded.length));
        bytes.remove_prefix(decoded.length);
    }
    out += '"';
    return utf8;
}

std::string base64(std::string_view bytes) {
    constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        std::uint32_t group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        for (std::size_t i = 0; i < 4; ++i) out += i <= count ? Alphabet[group >> (18 - 6 * i) & 0x3F] : '=';
    }
    return out;
}

JsonOutput::JsonOutput(Output& output, Outer outer) : output_(output), outer_(outer) {
    begin(outer_ == Outer::Array ? "[" : "{");
}

void JsonOutput::finish() {
    end(outer_ == Outer::Array ? "]" : "}");
    output_.endLine();
}

void JsonOutput::newLine() {
    constexpr std::string_view Blanks = "\n                ";
    output_.add(Blanks.substr(0, std::min<std::size_t>(Blanks.size(), 1 + 2 * static_cast<std::size_t>(depth_))));
}

void JsonOutput::beforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (depth_ == 0) return;
    if (!empty_) output_.add(",");
    newLine();
    empty_ = false;
}

void JsonOutput::begin(std::string_view bracket) {
    beforeValue();
    output_.add(bracket);
    ++depth_;
    empty_ = true;
}

void JsonOutput::end(std::string_view bracket) {
    --depth_;
    if (!empty_) newLine();
    output_.add(bracket);
    empty_ = false;  // what holds it holds something
}

void JsonOutput::beginObject() { begin("{"); }
void JsonOutput::endObject() { end("}"); }
void JsonOutput::beginArray() { begin("["); }
void JsonOutput::endArray() { end("]"); }

void JsonOutput::key(std::string_view key) {
    beforeValue();
    addQuoted(key);
    output_.add(": ");
    afterKey_ = true;
}

void JsonOutput::addQuoted(std::string_view plain) {
    char* at = output_.reserve(plain.size() + 2);
    *at++ = '"';
    at = dos::put(at, plain);
    *at++ = '"';
    output_.commit(at);
}

void JsonOutput::text(std::string_view text) {
    beforeValue();
    if (needsNoEscape(text)) return addQuoted(text);
    std::string quoted;
    appendJsonString(quoted, text);
    output_.add(quoted);
}

void JsonOutput::name(std::string_view name) {
    if (!needsNoEscape(name)) return text(shownName(name, Encoding::Utf8));
    beforeValue();
    addQuoted(name);
}

void JsonOutput::number(long number) {
    beforeValue();
    output_.add(std::to_string(number));
}

void JsonOutput::null() {
    beforeValue();
    output_.add("null");
}

void JsonOutput::path(std::string_view path, std::string_view key) {
    if (path != lastPath_.bytes) {
        lastPath_.bytes = path;
        lastPath_.quoted.clear();
        lastPath_.utf8 = appendJsonString(lastPath_.quoted, path);
    }
    this->key(key);
    beforeValue();
    output_.add(lastPath_.quoted);
    if (lastPath_.utf8) return;
    this->key(std::string(key) + "_bytes");
    text(base64(path));
}

void JsonOutput::paths(std::string_view key, const std::vector<std::string_view>& paths) {
    bool utf8 = true;
    this->key(key);
    beginArray();
    for (const std::string_view path : paths) {
        std::string quoted;
        utf8 = appendJsonString(quoted, path) && utf8;
        beforeValue();
        output_.add(quoted);
    }
    endArray();
    if (utf8) return;
    this->key(std::string(key) + "_bytes");
    beginArray();
    for (const std::string_view path : paths) text(base64(path));
    endArray();
}

void JsonOutput::error(std::string_view path, std::string_view sentence) {
    beginObject();
    this->path(path);
    key("error");
    text(sentence);
    endObject();
}

}  // namespace tarsen::cli
