#include "cli/LibraryWalk.h"

#include <new>
#include <system_error>

#include "console/host/HostPaths.h"

namespace tarsen::cli {

WalkSteps::WalkSteps(const std::vector<std::string>& paths, WalkReach reach)
    : paths_(paths.empty() ? std::vector<std::string>{""} : paths), reach_(reach) {}

WalkStep WalkSteps::unreadable(const std::string& path, std::string sentence) {
    return WalkStep{WalkStep::Kind::Unreadable, hostPath(path), LibrarySource::Found, std::move(sentence), {}};
}

WalkStep WalkSteps::library(std::string path, LibrarySource source) {
    return WalkStep{WalkStep::Kind::Library, std::move(path), source, {}, {}};
}

bool WalkSteps::beginPath() {
    if (nextPath_ == paths_.size()) return false;
    const std::string& path = paths_[nextPath_++];
    try {
        if (reach_ == WalkReach::Directory) {
            libraries_ = librariesIn(path);
            nextLibrary_ = 0;
        } else if (dos::hostEntryKind(hostPath(path)) == dos::HostEntryKind::Directory) {
            // Its unreadable directories are found on a pool thread while its libraries are walked.
            named_ = WalkStep{WalkStep::Kind::UnreadableBelow, path, LibrarySource::Found, {}, {}};
            tree_.emplace(path);
        } else {
            named_ = library(path, LibrarySource::Named);
        }
    } catch (const std::system_error& fault) {
        named_ = unreadable(path, fault.code().message());
    } catch (const std::bad_alloc&) {
        named_ = unreadable(path, OutOfMemory);
    }
    return true;
}

std::optional<WalkStep> WalkSteps::next() {
    for (;;) {
        if (named_) return std::exchange(named_, std::nullopt);
        if (nextLibrary_ < libraries_.size()) return library(std::move(libraries_[nextLibrary_++]), LibrarySource::Found);
        if (tree_) {
            try {
                if (std::optional<std::string> found = tree_->next()) return library(std::move(*found), LibrarySource::Found);
            } catch (const std::bad_alloc&) {
                named_ = unreadable(paths_[nextPath_ - 1], OutOfMemory);  // the rest of the tree is left
            }
            tree_.reset();
            continue;
        }
        libraries_.clear();
        if (!beginPath()) return std::nullopt;
    }
}

}  // namespace tarsen::cli
