#include "cli/LibraryFiles.h"

#include <algorithm>
#include <system_error>

#include "console/host/HostPaths.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

bool hidden(std::string_view name) { return name.starts_with('.'); }

bool endsWithQlb(std::string_view name) {
    return name.size() >= 4 && sameIgnoringCase(name.substr(name.size() - 4), ".qlb");
}

// Siblings in the order of their paths, and of the paths below them, in
// byte order: a directory's name counts with the separator that follows it
// ("a.qlb" before "a/", "a/" before "a0").
bool beforeInPathOrder(const dos::HostEntry& a, const dos::HostEntry& b) {
    const std::size_t common = std::min(a.name.size(), b.name.size());
    if (const int order = a.name.compare(0, common, b.name, 0, common); order != 0) return order < 0;
    // One name starts the other: what follows is a byte of the longer name,
    // the separator after a directory, or the end of a file's path, first of all.
    const auto after = [common](const dos::HostEntry& entry) -> int {
        if (entry.name.size() > common) return static_cast<unsigned char>(entry.name[common]);
        return entry.kind == dos::HostEntryKind::Directory ? '/' : -1;
    };
    return after(a) < after(b);
}

// The entries a walk goes on to, in the order it takes them.
std::vector<dos::HostEntry> walkedEntries(const std::string& directory) {
    std::vector<dos::HostEntry> entries = dos::listHostDirectory(hostPath(directory));
    std::erase_if(entries, [](const dos::HostEntry& entry) {
        if (hidden(entry.name)) return true;
        if (entry.kind == dos::HostEntryKind::Directory) return false;
        return entry.kind != dos::HostEntryKind::RegularFile || !endsWithQlb(entry.name);
    });
    std::sort(entries.begin(), entries.end(), beforeInPathOrder);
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

bool isLibraryName(std::string_view name) { return !hidden(name) && endsWithQlb(name); }

std::vector<std::string> librariesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const dos::HostEntry& entry : dos::listHostDirectory(hostPath(directory)))
        if (entry.kind == dos::HostEntryKind::RegularFile && isLibraryName(entry.name)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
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
