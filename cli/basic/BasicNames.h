#pragma once
// Names as BASIC compares them: the letters a to z without regard to case,
// every other byte as it is. Each name is held once, spelled as it was first
// added, at the index of its first adding; a lookup costs no copy of the
// name looked up.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarsen::cli {

class BasicNames {
public:
    // The index of the name held equal to this one, added when none is.
    std::size_t add(std::string_view name);
    // The index of the name held equal to this one, if any.
    std::optional<std::size_t> find(std::string_view name) const;

    // In the order first added.
    const std::vector<std::string>& names() const { return names_; }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct Equal {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };

    std::vector<std::string> names_;
    std::unordered_map<std::string, std::size_t, Hash, Equal> indexes_;
};

}  // namespace tarsen::cli
