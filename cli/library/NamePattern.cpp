#include "cli/library/NamePattern.h"

#include <utility>

#include "text/TextBytes.h"

namespace tarsen::cli {

using dos::capital;

NamePattern::NamePattern(std::string pattern) : pattern_(std::move(pattern)) {
    for (char& c : pattern_) c = capital(c);
}

bool NamePattern::matches(std::string_view name) const {
    // The usual walk with one step back: on a mismatch, the last `*` takes
    // one more byte. Linear for a pattern with one star, never exponential.
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern_.size() && pattern_[p] == '*') {
            starAt = p++;
            resumeAt = n;
        } else if (p < pattern_.size() && (pattern_[p] == '?' || pattern_[p] == capital(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern_.size() && pattern_[p] == '*') ++p;
    return p == pattern_.size();
}

}  // namespace tarsen::cli
