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

void walkEntries(const std::string& directory, const std::vector<dos::HostEntry>& entries,
                 std::vector<std::string>& libraries,
                 const std::function<void(const std::string&, const std::string&)>& unreadable) {
    for (const dos::HostEntry& entry : entries) {
        if (hidden(entry.name)) continue;
        if (entry.kind == dos::HostEntryKind::Directory) {
            const std::string subdirectory = joinPath(directory, entry.name);
            std::vector<dos::HostEntry> below;
            try {
                below = dos::listHostDirectory(subdirectory);
            } catch (const std::system_error& fault) {
                unreadable(subdirectory, fault.code().message());
                continue;
            }
            walkEntries(subdirectory, below, libraries, unreadable);
        } else if (entry.kind == dos::HostEntryKind::RegularFile && holdsLibraries(entry.name)) {
            libraries.push_back(joinPath(directory, entry.name));
        }
    }
}

}  // namespace

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (!path.empty() && !path.ends_with('/')) path += '/';
    path += name;
    return path;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return dos::capital(x) == dos::capital(y); });
}

bool endsWithIgnoringCase(std::string_view name, std::string_view ending) {
    return name.size() >= ending.size() && sameIgnoringCase(name.substr(name.size() - ending.size()), ending);
}

bool isLibraryName(std::string_view name) { return !hidden(name) && endsWithIgnoringCase(name, ".qlb"); }

bool holdsLibraries(std::string_view name) { return isLibraryName(name) || (!hidden(name) && isArchiveName(name)); }

std::vector<std::string> librariesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const dos::HostEntry& entry : dos::listHostDirectory(directory.empty() ? "." : directory))
        if (entry.kind == dos::HostEntryKind::RegularFile && holdsLibraries(entry.name)) names.push_back(entry.name);
    sortByWalkOrder(names);
    for (std::string& name : names) name = joinPath(directory, name);
    return names;
}

std::vector<std::string> librariesUnder(
    const std::string& root,
    const std::function<void(const std::string& path, const std::string& sentence)>& unreadable) {
    // The root's failure is the caller's, reported as its own argument's.
    const std::vector<dos::HostEntry> entries = dos::listHostDirectory(root.empty() ? "." : root);
    std::vector<std::string> libraries;
    walkEntries(root, entries, libraries, unreadable);
    // Whole paths in byte order: "a.qlb" comes before "a/b.qlb".
    sortByWalkOrder(libraries);
    return libraries;
}

}  // namespace tarsen::cli
