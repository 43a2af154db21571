/*
 * Sends each path one of two ways: a directory is searched and its finds go to visitFound,
 * anything else goes to visitNamed. The empty path is searched as it is, and "." replaces it only
 * to ask the host its kind and to report a failure.
 */
#include "cli/LibraryPaths.h"

#include <algorithm>
#include <new>
#include <system_error>

#include "cli/LibraryFiles.h"
#include "console/host/HostPaths.h"

namespace tarsen::cli {

namespace {

void visitPath(const std::string& path, LibraryVisitor& visitor,
               const std::function<void(const std::string& path, const std::string& sentence)>& unreadable) {
    bool walked = false;
    try {
        walked = dos::hostEntryKind(path.empty() ? "." : path) == dos::HostEntryKind::Directory;
    } catch (const std::system_error&) {
        // Reading it says what it is not (it may be ARCHIVE:MEMBER).
    }
    if (!walked) return visitNamed(path, visitor);
    std::vector<std::string> found;
    try {
        // The whole list is made before the first library is visited, so an exception here means
        // the visitor has heard nothing of this path.
        found = librariesUnder(path, unreadable);
    } catch (const std::system_error& fault) {
        return unreadable(path.empty() ? "." : path, fault.code().message());
    } catch (const std::bad_alloc&) {
        return unreadable(path.empty() ? "." : path, OutOfMemory);
    }
    for (const std::string& library : found) visitFound(library, visitor);
}

}  // namespace

void visitPaths(const std::vector<std::string>& paths, LibraryVisitor& visitor,
                const std::function<void(const std::string& path, const std::string& sentence)>& unreadable) {
    if (paths.empty()) visitPath("", visitor, unreadable);
    for (const std::string& path : paths) visitPath(path, visitor, unreadable);
}

bool onlySkipped(const std::vector<std::string>& paths, const std::string& path, const LibraryFailure& failure) {
    // Paths are compared by exact spelling: with lib given, an invalid lib/x.qlb found below it is
    // only skipped, but with lib/x.qlb itself given it is not.
    return failure.notValid() && std::find(paths.begin(), paths.end(), path) == paths.end();
}

}  // namespace tarsen::cli
