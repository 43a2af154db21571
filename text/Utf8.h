#pragma once
// The one reading of UTF-8: what the terminal sends, what the screens'
// sources hold and what the command line is given or shows. Only the
// shortest form of each character counts; surrogates, characters past
// U+10FFFF and the lead bytes 0xC0, 0xC1 and 0xF5 to 0xFF never start one.

#include <cstddef>
#include <string_view>

namespace dos {

struct Utf8Decoded {
    enum class Kind {
        Character,  // a well-formed character of length bytes
        Invalid,    // length bytes (one or more) that no character starts with
        Cut,        // the start of a character that the bytes end within: all of them
    };
    Kind kind;
    char32_t character;  // for a Character
    std::size_t length;
};

// What the bytes (not empty) start with.
Utf8Decoded decodeUtf8(std::string_view bytes);

}  // namespace dos
