#include "cli/basic/BasicNames.h"

#include <algorithm>
#include <cstdint>

#include "text/TextBytes.h"

namespace tarsen::cli {

std::size_t BasicNames::Hash::operator()(std::string_view name) const {
    // FNV-1a over the capitals.
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(dos::capital(c))) * 1099511628211u;
    return static_cast<std::size_t>(hash);
}

bool BasicNames::Equal::operator()(std::string_view a, std::string_view b) const {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return dos::capital(x) == dos::capital(y); });
}

std::size_t BasicNames::add(std::string_view name) {
    if (const auto found = indexes_.find(name); found != indexes_.end()) return found->second;
    names_.emplace_back(name);
    indexes_.emplace(names_.back(), names_.size() - 1);
    return names_.size() - 1;
}

std::optional<std::size_t> BasicNames::find(std::string_view name) const {
    if (const auto found = indexes_.find(name); found != indexes_.end()) return found->second;
    return std::nullopt;
}

}  // namespace tarsen::cli
