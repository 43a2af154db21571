#pragma once
// The byte copy and the letter rule that the DOS side and the command line
// share; they stand on the standard library alone.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace dos {

// Copies bytes to out; returns the place after them. Up to 64 bytes go as
// two overlapping fixed-size pieces, which the compiler turns into moves.
[[gnu::always_inline]] inline char* put(char* out, std::string_view bytes) {
    const char* in = bytes.data();
    const std::size_t n = bytes.size();
    const auto pieces = [&](auto size) {
        std::memcpy(out, in, size);
        std::memcpy(out + n - size, in + n - size, size);
    };
    if (n <= 16) {
        if (n >= 8) {
            pieces(std::integral_constant<std::size_t, 8>{});
        } else if (n >= 4) {
            pieces(std::integral_constant<std::size_t, 4>{});
        } else if (n > 0) {
            out[0] = in[0];
            out[n / 2] = in[n / 2];
            out[n - 1] = in[n - 1];
        }
    } else if (n <= 32) {
        pieces(std::integral_constant<std::size_t, 16>{});
    } else if (n <= 64) {
        pieces(std::integral_constant<std::size_t, 32>{});
    } else {
        std::memcpy(out, in, n);
    }
    return out + n;
}

// Capitals change only the letters a to z, as DOS compares names and keys.
constexpr char capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether two names are the same but for the letter case of a to z.
constexpr bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return capital(x) == capital(y); });
}
// Whether name ends in ending, but for the letter case of a to z.
constexpr bool endsWithIgnoringCase(std::string_view name, std::string_view ending) {
    return name.size() >= ending.size() && sameIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

}  // namespace dos
