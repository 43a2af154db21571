#include "cli/LibraryTree.h"

#include <algorithm>
#include <numeric>
#include <system_error>
#include <utility>

#include "cli/LibraryFiles.h"

namespace tarsen::cli {

LibraryTree::LibraryTree(std::string root, WorkCrew& crew) {
    Directory& top = added(std::move(root));
    crew.run({[this, &top, &crew] { list(top, crew); }});
    if (top.sentence.empty()) levels_.push_back(Level{&top});
}

LibraryTree::Directory& LibraryTree::added(std::string path) {
    const std::lock_guard lock(mutex_);
    Directory& directory = directories_.emplace_back();
    directory.path = std::move(path);
    return directory;
}

void LibraryTree::list(Directory& directory, WorkCrew& crew) {
    std::vector<dos::HostEntry> entries;
    try {
        entries = dos::listHostDirectory(hostPath(directory.path));
    } catch (const std::system_error& fault) {
        directory.sentence = fault.code().message();
        return;
    }
    std::erase_if(entries, [](const dos::HostEntry& entry) { return !walkedEntry(entry); });
    // Each directory's place in the listing, carried through the sort.
    std::vector<std::uint32_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return beforeInWalkOrder(entries[a], entries[b]); });
    std::vector<std::uint32_t> belowAt(entries.size());
    directory.entries.reserve(entries.size());
    for (const std::uint32_t at : order) {
        dos::HostEntry& entry = entries[at];
        if (entry.kind == dos::HostEntryKind::Directory) {
            belowAt[at] = static_cast<std::uint32_t>(directory.below.size());
            directory.below.push_back(&added(joinPath(directory.path, entry.name)));
        }
        directory.entries.push_back(std::move(entry));
    }
    for (std::uint32_t at = 0; at < entries.size(); ++at)
        if (entries[at].kind == dos::HostEntryKind::Directory) directory.listed.push_back(belowAt[at]);
    std::vector<WorkCrew::Task> listings;
    listings.reserve(directory.below.size());
    for (Directory* below : directory.below) listings.emplace_back([this, below, &crew] { list(*below, crew); });
    crew.add(std::move(listings));
}

std::vector<UnreadableDirectory> LibraryTree::unreadable() const {
    std::vector<UnreadableDirectory> found;
    // The directories still to be gone through, the next on top.
    std::vector<const Directory*> toGo{&directories_.front()};
    while (!toGo.empty()) {
        const Directory& directory = *toGo.back();
        toGo.pop_back();
        if (!directory.sentence.empty()) {
            found.push_back(UnreadableDirectory{directory.path, directory.sentence});
            continue;
        }
        // Pushed last to first, so that the first listed comes off the stack first, followed by
        // what is below it.
        for (auto at = directory.listed.rbegin(); at != directory.listed.rend(); ++at)
            toGo.push_back(directory.below[*at]);
    }
    return found;
}

std::optional<std::string> LibraryTree::next() {
    while (!levels_.empty()) {
        Level& level = levels_.back();
        Directory& directory = *level.directory;
        if (level.nextEntry == directory.entries.size()) {
            directory.entries = {};
            directory.below = {};
            directory.listed = {};
            levels_.pop_back();
            continue;
        }
        const dos::HostEntry& entry = directory.entries[level.nextEntry++];
        if (entry.kind != dos::HostEntryKind::Directory) return joinPath(directory.path, entry.name);
        Directory& below = *directory.below[level.nextBelow++];
        if (below.sentence.empty()) levels_.push_back(Level{&below});
    }
    return std::nullopt;
}

}  // namespace tarsen::cli
