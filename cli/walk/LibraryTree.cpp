#include "cli/walk/LibraryTree.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "cli/walk/LibraryFiles.h"

namespace tarsen::cli {

namespace {

// The entries of a directory a walk goes on to, in the order the directory lists them.
std::vector<dos::HostEntry> walkedEntries(const std::string& directory) {
    std::vector<dos::HostEntry> entries = dos::listHostDirectory(hostPath(directory));
    std::erase_if(entries, [](const dos::HostEntry& entry) { return !walkedEntry(entry); });
    return entries;
}

}  // namespace

LibraryTree::LibraryTree(std::string root, Scheduler& scheduler, std::size_t heldEntriesMost)
    : heldEntriesMost_(heldEntriesMost) {
    Directory& top = added(std::move(root), "");
    scheduler.run({[this, &top, &scheduler] { list(top, scheduler); }});
    if (top.sentence.empty()) enter(top);
}

LibraryTree::Directory& LibraryTree::added(std::string path, std::string name) {
    const std::lock_guard lock(mutex_);
    Directory& directory = directories_.emplace_back();
    directory.path = std::move(path);
    directory.entry = dos::HostEntry{std::move(name), dos::HostEntryKind::Directory};
    return directory;
}

void LibraryTree::list(Directory& directory, Scheduler& scheduler) {
    std::vector<dos::HostEntry> entries;
    try {
        entries = walkedEntries(directory.path);
    } catch (const std::system_error& fault) {
        directory.sentence = fault.code().message();
        return;
    }
    const bool held = heldEntries_.fetch_add(entries.size()) + entries.size() <= heldEntriesMost_;
    directory.listAgain = !held;
    std::sort(entries.begin(), entries.end(), beforeInWalkOrder);
    for (dos::HostEntry& entry : entries)
        if (entry.kind == dos::HostEntryKind::Directory)
            directory.below.push_back(&added(joinPath(directory.path, entry.name), entry.name));
    if (held) directory.entries = std::move(entries);
    std::vector<Scheduler::Task> listings;
    listings.reserve(directory.below.size());
    for (Directory* below : directory.below) listings.emplace_back([this, below, &scheduler] { list(*below, scheduler); });
    scheduler.add(std::move(listings));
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
        for (auto below = directory.below.rbegin(); below != directory.below.rend(); ++below) toGo.push_back(*below);
    }
    return found;
}

void LibraryTree::enter(Directory& directory) {
    if (directory.listAgain) {
        try {
            directory.entries = walkedEntries(directory.path);
        } catch (const std::system_error&) {
            return;  // unreadable since it was listed: it holds nothing for the walk
        }
        std::sort(directory.entries.begin(), directory.entries.end(), beforeInWalkOrder);
    }
    levels_.push_back(Level{&directory});
}

LibraryTree::Directory* LibraryTree::belowNamed(const Directory& directory, const dos::HostEntry& entry) {
    const auto at = std::lower_bound(
        directory.below.begin(), directory.below.end(), entry,
        [](const Directory* below, const dos::HostEntry& sought) { return beforeInWalkOrder(below->entry, sought); });
    return at != directory.below.end() && (*at)->entry.name == entry.name ? *at : nullptr;
}

std::optional<std::string> LibraryTree::next() {
    while (!levels_.empty()) {
        Level& level = levels_.back();
        Directory& directory = *level.directory;
        if (level.nextEntry == directory.entries.size()) {
            directory.entries = {};
            directory.below = {};
            levels_.pop_back();
            continue;
        }
        const dos::HostEntry& entry = directory.entries[level.nextEntry++];
        if (entry.kind != dos::HostEntryKind::Directory) return joinPath(directory.path, entry.name);
        // Listed again, a directory's entries may differ from what the tree's listing met.
        Directory* below = directory.listAgain ? belowNamed(directory, entry) : directory.below[level.nextBelow++];
        if (below && below->sentence.empty()) enter(*below);
    }
    return std::nullopt;
}

}  // namespace tarsen::cli
