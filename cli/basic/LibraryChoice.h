#pragma once
// Which library to load, for need --one: the environment loads one Quick
// Library at a time. Given the names each library of a walk holds, the
// libraries that alone hold them all; and the fewest that together hold
// every name any of them holds, the first in walk order where several sets
// are as small: found exactly among up to MostChosenExactly libraries, else
// built by taking each time the library that holds the most names not yet
// held (the first such in walk order).

#include <cstddef>
#include <vector>

namespace tarsen::cli {

inline constexpr std::size_t MostChosenExactly = 16;

struct LibraryChoice {
    std::vector<std::size_t> alone;     // the libraries holding every name, in walk order
    std::vector<std::size_t> together;  // in walk order
    std::vector<std::size_t> notFound;  // the names no library holds, in order
};

// held[l]: the names (each below names) library l holds, in walk order of
// the libraries.
LibraryChoice chooseLibraries(const std::vector<std::vector<std::size_t>>& held, std::size_t names);

}  // namespace tarsen::cli
