/*
 * Cuts one item out of a typed line, scanning from the left.
 */
#include "console/machine/LineItem.h"

namespace dos {

namespace {
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }
}

std::optional<Text> parseItem(const Text& line) {
    std::size_t at = 0;
    while (at < line.size() && isBlankOrTab(line[at])) ++at;
    if (at < line.size() && line[at] == '"') {
        const std::size_t close = line.find('"', at + 1);
        // With no closing quote the rest of the line is the item, trailing blanks included.
        if (close == Text::npos) return line.substr(at + 1);
        for (std::size_t rest = close + 1; rest < line.size(); ++rest)
            if (!isBlankOrTab(line[rest])) return std::nullopt;
        return line.substr(at + 1, close - at - 1);
    }
    // Only unquoted text gets here, so a,b is refused while "a,b" passes.
    if (line.find(',', at) != Text::npos) return std::nullopt;
    std::size_t end = line.size();
    while (end > at && line[end - 1] == ' ') --end;
    return line.substr(at, end - at);
}

}  // namespace dos
