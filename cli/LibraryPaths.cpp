#include "cli/LibraryPaths.h"

#include <new>
#include <system_error>

#include "cli/LibraryFiles.h"
#include "console/host/HostPaths.h"

namespace tarsen::cli {

namespace {

void walkPath(const std::string& path,
              const std::function<void(const std::string& library, LibrarySource source)>& library,
              const std::function<void(const std::string& path, const std::string& sentence)>& unreadable) {
    const std::string named = path.empty() ? "." : path;
    bool directory = false;
    std::vector<std::string> libraries;
    try {
        directory = dos::hostEntryKind(named) == dos::HostEntryKind::Directory;
        if (directory) libraries = librariesUnder(path, unreadable);
    } catch (const std::system_error& fault) {
        return unreadable(named, fault.code().message());
    } catch (const std::bad_alloc&) {
        return unreadable(named, OutOfMemory);
    }
    if (!directory) return library(path, LibrarySource::Named);
    for (const std::string& found : libraries) library(found, LibrarySource::Found);
}

}  // namespace

void forEachLibrary(const std::vector<std::string>& paths,
                    const std::function<void(const std::string& library, LibrarySource source)>& library,
                    const std::function<void(const std::string& path, const std::string& sentence)>& unreadable) {
    if (paths.empty()) walkPath("", library, unreadable);
    for (const std::string& path : paths) walkPath(path, library, unreadable);
}

}  // namespace tarsen::cli
