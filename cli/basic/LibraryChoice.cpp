#include "cli/basic/LibraryChoice.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>

namespace tarsen::cli {

namespace {

// A set of names, a bit each.
class NameSet {
public:
    explicit NameSet(std::size_t names) : words_((names + 63) / 64) {}
    NameSet(const std::vector<std::size_t>& held, std::size_t names) : NameSet(names) {
        for (const std::size_t name : held) words_[name / 64] |= std::uint64_t{1} << (name % 64);
    }

    bool holds(std::size_t name) const { return (words_[name / 64] >> (name % 64) & 1) != 0; }
    bool empty() const { return count() == 0; }
    std::size_t count() const {
        return std::accumulate(words_.begin(), words_.end(), std::size_t{0},
                               [](std::size_t sum, std::uint64_t word) { return sum + std::popcount(word); });
    }
    // How many of this set's names other lacks.
    std::size_t countNotIn(const NameSet& other) const {
        std::size_t sum = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) sum += std::popcount(words_[i] & ~other.words_[i]);
        return sum;
    }
    void add(const NameSet& other) {
        for (std::size_t i = 0; i < words_.size(); ++i) words_[i] |= other.words_[i];
    }
    bool operator==(const NameSet&) const = default;

private:
    std::vector<std::uint64_t> words_;
};

// The first set of size libraries, in walk order, that holds all: the
// combinations of the candidates in lexicographic order.
std::vector<std::size_t> firstCovering(const std::vector<NameSet>& sets, std::size_t size, const NameSet& all,
                                       std::size_t names) {
    std::vector<std::size_t> chosen(size);
    std::iota(chosen.begin(), chosen.end(), std::size_t{0});
    for (;;) {
        NameSet held(names);
        for (const std::size_t at : chosen) held.add(sets[at]);
        if (held == all) return chosen;
        // The next combination: the last place that can move on, and those after it just after it.
        std::size_t place = size;
        while (place > 0 && chosen[place - 1] == sets.size() - size + place - 1) --place;
        if (place == 0) return {};
        ++chosen[place - 1];
        for (std::size_t after = place; after < size; ++after) chosen[after] = chosen[after - 1] + 1;
    }
}

// Each time, the set holding the most names not yet held; the first such.
std::vector<std::size_t> greedyCovering(const std::vector<NameSet>& sets, const NameSet& all, std::size_t names) {
    std::vector<std::size_t> chosen;
    NameSet held(names);
    while (held != all) {
        std::size_t best = 0, bestGain = 0;
        for (std::size_t at = 0; at < sets.size(); ++at) {
            const std::size_t gain = sets[at].countNotIn(held);
            if (gain > bestGain) {
                best = at;
                bestGain = gain;
            }
        }
        chosen.push_back(best);
        held.add(sets[best]);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

}  // namespace

LibraryChoice chooseLibraries(const std::vector<std::vector<std::size_t>>& held, std::size_t names) {
    LibraryChoice choice;
    // The libraries that hold a name, and every name they hold.
    std::vector<std::size_t> holders;
    std::vector<NameSet> sets;
    NameSet all(names);
    for (std::size_t library = 0; library < held.size(); ++library) {
        NameSet set(held[library], names);
        if (set.count() == names) choice.alone.push_back(library);
        if (set.empty()) continue;
        all.add(set);
        holders.push_back(library);
        sets.push_back(std::move(set));
    }
    for (std::size_t name = 0; name < names; ++name)
        if (!all.holds(name)) choice.notFound.push_back(name);
    if (sets.empty()) return choice;
    std::vector<std::size_t> chosen;
    if (sets.size() <= MostChosenExactly) {
        for (std::size_t size = 1; chosen.empty(); ++size) chosen = firstCovering(sets, size, all, names);
    } else {
        chosen = greedyCovering(sets, all, names);
    }
    for (const std::size_t at : chosen) choice.together.push_back(holders[at]);
    return choice;
}

}  // namespace tarsen::cli
