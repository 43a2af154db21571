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
        } else if (entry.kind == dos::HostEntryKind::RegularFile && endsWithQlb(entry.name)) {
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

bool isLibraryName(std::string_view name) { return !hidden(name) && endsWithQlb(name); }

std::vector<std::string> librariesIn(const std::string& directory) {
    std::vector<std::string> names;
    for (const dos::HostEntry& entry : dos::listHostDirectory(directory.empty() ? "." : directory))
        if (entry.kind == dos::HostEntryKind::RegularFile && isLibraryName(entry.name)) names.push_back(entry.name);
    std::sort(names.begin(), names.end());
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
    std::sort(libraries.begin(), libraries.end());
    return libraries;
}

}  // namespace tarsen::cli
