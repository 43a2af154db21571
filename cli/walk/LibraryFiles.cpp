#include "cli/walk/LibraryFiles.h"

#include <algorithm>

#include "archives/Archives.h"
#include "host/HostPaths.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

bool hidden(std::string_view name) { return name.starts_with('.'); }

}  // namespace

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += name;
    return path;
}

std::string hostPath(std::string_view path) { return path.empty() ? "." : std::string(path); }

bool isLibraryName(std::string_view name) { return !hidden(name) && dos::endsWithIgnoringCase(name, ".qlb"); }

bool holdsLibraries(std::string_view name) {
    return isLibraryName(name) || (!hidden(name) && (archives::isArchiveName(name) || archives::isExecutableName(name)));
}

std::vector<std::string> librariesIn(const std::string& directory) {
    std::vector<dos::HostEntry> entries = dos::listHostDirectory(hostPath(directory));
    std::erase_if(entries, [](const dos::HostEntry& entry) {
        return entry.kind != dos::HostEntryKind::RegularFile || !holdsLibraries(entry.name);
    });
    std::sort(entries.begin(), entries.end(), beforeInWalkOrder);
    std::vector<std::string> paths;
    paths.reserve(entries.size());
    for (const dos::HostEntry& entry : entries) paths.push_back(joinPath(directory, entry.name));
    return paths;
}

bool walkedEntry(const dos::HostEntry& entry) {
    if (hidden(entry.name)) return false;
    return entry.kind == dos::HostEntryKind::Directory ||
           (entry.kind == dos::HostEntryKind::RegularFile && holdsLibraries(entry.name));
}

bool beforeInWalkOrder(const dos::HostEntry& a, const dos::HostEntry& b) {
    // The byte of the entry's order at, or -1 past its end.
    const auto orderByte = [](const dos::HostEntry& entry, std::size_t at) -> int {
        if (at < entry.name.size()) return static_cast<unsigned char>(entry.name[at]);
        if (at > entry.name.size()) return -1;
        if (entry.kind == dos::HostEntryKind::Directory) return '/';
        // An executable counts as the self-extracting archive it may be.
        return archives::isArchiveName(entry.name) || archives::isExecutableName(entry.name) ? ':' : -1;
    };
    for (std::size_t at = 0;; ++at) {
        const int x = orderByte(a, at), y = orderByte(b, at);
        if (x != y || x < 0) return x < y;
    }
}

}  // namespace tarsen::cli
