#include "cli/LibraryFiles.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "cli/Archives.h"
#include "cli/LibrarySources.h"
#include "console/host/HostPaths.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

bool hidden(std::string_view name) { return name.starts_with('.'); }

// Entries in byte order of the paths they give, an archive's libraries among them.
void sortByWalkOrder(std::vector<std::string>& paths) {
    std::vector<std::pair<std::string, std::string>> ordered;
    ordered.reserve(paths.size());
    for (std::string& path : paths) ordered.emplace_back(walkOrder(path), std::move(path));
    std::sort(ordered.begin(), ordered.end());
    for (std::size_t at = 0; at < paths.size(); ++at) paths[at] = std::move(ordered[at].second);
}

// Siblings in the order of the paths they give, in byte order: a
// directory's name counts with the separator after it, an archive's with
// the ':' after it that its libraries' paths have (walkOrder): "a.qlb"
// before "a/", "a/" before "a0".
bool beforeInWalkOrder(const dos::HostEntry& a, const dos::HostEntry& b) {
    // The byte of the entry's order at, or -1 past its end.
    const auto orderByte = [](const dos::HostEntry& entry, std::size_t at) -> int {
        // Unsigned, so that a byte of 0x80 or more sorts after ASCII and 0xFF cannot pass for the
        // -1 of a name that has ended.
        if (at < entry.name.size()) return static_cast<unsigned char>(entry.name[at]);
        if (at > entry.name.size()) return -1;
        // With a directory lib beside lib-old.qlb, '/' (47) meets '-' (45) at index 3, so
        // lib-old.qlb comes first.
        if (entry.kind == dos::HostEntryKind::Directory) return '/';
        return isArchiveName(entry.name) ? ':' : -1;
    };
    for (std::size_t at = 0;; ++at) {
        const int x = orderByte(a, at), y = orderByte(b, at);
        // Two equal values below zero mean both entries ended without a difference: the answer is
        // false, as std::sort requires for equal elements, and the loop ends.
        if (x != y || x < 0) return x < y;
    }
}

// The entries a walk goes on to, in the order it takes them.
std::vector<dos::HostEntry> walkedEntries(const std::string& directory) {
    std::vector<dos::HostEntry> entries = dos::listHostDirectory(hostPath(directory));
    std::erase_if(entries, [](const dos::HostEntry& entry) {
        if (hidden(entry.name)) return true;
        if (entry.kind == dos::HostEntryKind::Directory) return false;
        return entry.kind != dos::HostEntryKind::RegularFile || !holdsLibraries(entry.name);
    });
    std::sort(entries.begin(), entries.end(), beforeInWalkOrder);
    return entries;
}

// A directory's directories, not hidden, in the order it lists them.
std::vector<std::string> subdirectories(const std::string& directory) {
    std::vector<std::string> names;
    for (dos::HostEntry& entry : dos::listHostDirectory(hostPath(directory)))
        if (entry.kind == dos::HostEntryKind::Directory && !hidden(entry.name)) names.push_back(std::move(entry.name));
    return names;
}

}  // namespace

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += name;
    return path;
}

std::string hostPath(std::string_view path) { return path.empty() ? "." : std::string(path); }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return dos::capital(x) == dos::capital(y); });
}

bool endsWithIgnoringCase(std::string_view name, std::string_view ending) {
    // The length is tested first: for a shorter name the subtraction would wrap and substr would
    // throw std::out_of_range.
    return name.size() >= ending.size() && sameIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

bool isLibraryName(std::string_view name) { return !hidden(name) && endsWithIgnoringCase(name, ".qlb"); }

bool holdsLibraries(std::string_view name) { return isLibraryName(name) || (!hidden(name) && isArchiveName(name)); }

std::vector<std::string> librariesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const dos::HostEntry& entry : dos::listHostDirectory(hostPath(directory)))
        if (entry.kind == dos::HostEntryKind::RegularFile && holdsLibraries(entry.name)) names.push_back(entry.name);
    sortByWalkOrder(names);
    for (std::string& name : names) name = joinPath(directory, name);
    return names;
}

std::vector<UnreadableDirectory> unreadableDirectories(const std::string& root) {
    struct Level {
        std::string directory;
        std::vector<std::string> subdirectories;
        std::size_t next = 0;
    };
    std::vector<UnreadableDirectory> unreadable;
    std::vector<Level> levels;
    try {
        levels.push_back(Level{root, subdirectories(root)});
    } catch (const std::system_error& fault) {
        unreadable.push_back(UnreadableDirectory{root, fault.code().message()});
    }
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.subdirectories.size()) {
            levels.pop_back();
            continue;
        }
        std::string path = joinPath(level.directory, level.subdirectories[level.next++]);
        try {
            std::vector<std::string> below = subdirectories(path);
            levels.push_back(Level{std::move(path), std::move(below)});
        } catch (const std::system_error& fault) {
            unreadable.push_back(UnreadableDirectory{std::move(path), fault.code().message()});
        }
    }
    return unreadable;
}

std::optional<std::string> LibraryTree::next() {
    const auto enter = [this](std::string directory) {
        try {
            std::vector<dos::HostEntry> entries = walkedEntries(directory);
            levels_.push_back(Level{std::move(directory), std::move(entries)});
        } catch (const std::system_error&) {
            // Named by unreadableDirectories.
        }
    };
    if (!started_) {
        started_ = true;
        enter(root_);
    }
    while (!levels_.empty()) {
        Level& level = levels_.back();
        if (level.next == level.entries.size()) {
            levels_.pop_back();
            continue;
        }
        const dos::HostEntry& entry = level.entries[level.next++];
        std::string path = joinPath(level.directory, entry.name);
        if (entry.kind != dos::HostEntryKind::Directory) return path;
        enter(std::move(path));
    }
    return std::nullopt;
}

}  // namespace tarsen::cli
