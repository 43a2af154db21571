#pragma once
// The program's text rules: trimming removes blanks (the space character only)
// at both ends; capitals change only the letters a to z (the rule DOS names
// and keys follow, kept beside the text type).

#include <string>

#include "console/machine/Text.h"

namespace tarsen {

inline std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

using dos::capitals;

}  // namespace tarsen
