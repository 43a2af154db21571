// need --one's choice: the libraries that alone hold every name, and the
// fewest that together hold what any holds: exact among up to 16 libraries
// that hold a name, the first set in walk order among those as small;
// above that, each time the one holding the most names not yet held.
#include <gtest/gtest.h>

#include <vector>

#include "cli/basic/LibraryChoice.h"

namespace tarsen::cli {
namespace {

using Held = std::vector<std::vector<std::size_t>>;

struct Case {
    const char* what;
    Held held;
    std::size_t names;
    LibraryChoice choice;
};

// Six names: the first library holds the most, but the two after it together
// hold all; `fillers` libraries holding name 0 alone follow them.
Held greedyMisleads(std::size_t fillers) {
    Held held{{0, 1, 2, 3}, {0, 1, 4}, {2, 3, 5}};
    held.resize(3 + fillers, {0});
    return held;
}

// The names from first to last.
std::vector<std::size_t> namesFrom(std::size_t first, std::size_t last) {
    std::vector<std::size_t> names;
    for (std::size_t name = first; name <= last; ++name) names.push_back(name);
    return names;
}

bool operator==(const LibraryChoice& a, const LibraryChoice& b) {
    return a.alone == b.alone && a.together == b.together && a.notFound == b.notFound;
}

TEST(LibraryChoice, AloneTheFewestTogetherAndTheNamesNoneHolds) {
    static_assert(MostChosenExactly == 16);
    const Case cases[] = {
        {"one holds every name, as does a later one", {{0}, {0, 1, 2}, {1}, {2, 1, 0}}, 3, {{1, 3}, {1}, {}}},
        {"none does: the fewest, the first in walk order among sets as small",
         {{0}, {1, 2}, {0, 1}, {2}, {0, 2}}, 3, {{}, {0, 1}, {}}},
        {"names none holds; the fewest hold the rest", {{0}, {}, {0, 2}}, 4, {{}, {2}, {1, 3}}},
        {"nothing held", {{}, {}}, 2, {{}, {}, {0, 1}}},
        {"exact with 16 libraries holding a name", greedyMisleads(13), 6, {{}, {1, 2}, {}}},
        {"above them, the most names not yet held each time", greedyMisleads(14), 6, {{}, {0, 1, 2}, {}}},
        {"names in more than one word of bits",
         {namesFrom(0, 99), namesFrom(60, 129), namesFrom(100, 129), namesFrom(0, 130)}, 131, {{3}, {3}, {}}},
        {"and none holding them all", {namesFrom(0, 99), namesFrom(60, 128), namesFrom(100, 129)}, 131,
         {{}, {0, 2}, {130}}},
    };
    for (const Case& c : cases) EXPECT_TRUE(chooseLibraries(c.held, c.names) == c.choice) << c.what;
}

}  // namespace
}  // namespace tarsen::cli
