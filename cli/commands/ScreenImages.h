#pragma once
// The six screen images of the full-screen program, carried in the binary
// (made from screens/ at build time), so that `tarsen init` needs nothing
// installed beside it.

#include <array>
#include <cstddef>
#include <string_view>

namespace tarsen::cli {

struct EmbeddedFile {
    std::string_view name;   // the name the program opens it by, "main.ovl"
    std::string_view bytes;
};

inline constexpr std::size_t ScreenImageCount = 6;

extern const std::array<EmbeddedFile, ScreenImageCount> screenImages;

}  // namespace tarsen::cli
