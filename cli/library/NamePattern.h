#pragma once
// The NAME that `find` looks for: code page 437 bytes compared without regard
// to letter case (a to z only, as BASIC compares names), where `*` stands for
// any run of bytes and `?` for any one byte.

#include <string>
#include <string_view>

namespace tarsen::cli {

class NamePattern {
public:
    explicit NamePattern(std::string pattern);

    // Whether the whole name matches the whole pattern.
    bool matches(std::string_view name) const;

private:
    std::string pattern_;  // in capitals
};

}  // namespace tarsen::cli
