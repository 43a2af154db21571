#include "cli/LibraryWalk.h"

#include <new>
#include <system_error>

#include "console/host/HostPaths.h"

namespace tarsen::cli {

WalkSteps::WalkSteps(const std::vector<std::string>& paths, WalkReach reach)
    : paths_(paths.empty() ? std::vector<std::string>{""} : paths), reach_(reach) {}

WalkStep WalkSteps::unreadable(const std::string& path, std::string sentence) {
    return WalkStep{WalkStep::Kind::Unreadable, hostPath(path), false, std::move(sentence), {}};
}

WalkStep WalkSteps::library(std::string path, bool named) {
    return WalkStep{WalkStep::Kind::Library, std::move(path), named, {}, {}};
}

bool WalkSteps::isDirectory(const std::string& path) {
    try {
        return dos::hostEntryKind(hostPath(path)) == dos::HostEntryKind::Directory;
    } catch (const std::system_error&) {
        return false;  // reading it says what it is not (it may be ARCHIVE:MEMBER)
    }
}

bool WalkSteps::beginPath() {
    if (nextPath_ == paths_.size()) return false;
    const std::string& path = paths_[nextPath_++];
    if (reach_ == WalkReach::Tree && !isDirectory(path)) {
        named_ = library(path, true);
        return true;
    }
    try {
        if (reach_ == WalkReach::Directory) {
            libraries_ = librariesIn(path);
            nextLibrary_ = 0;
        } else {
            // Its unreadable directories are found on a pool thread while its libraries are walked.
            named_ = WalkStep{WalkStep::Kind::UnreadableBelow, path, false, {}, {}};
            tree_.emplace(path);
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
        // An optional moved from still holds a value, so it is set to nullopt here; otherwise the
        // same step would be given again.
        if (named_) return std::exchange(named_, std::nullopt);
        if (nextLibrary_ < libraries_.size()) return library(std::move(libraries_[nextLibrary_++]), false);
        if (tree_) {
            try {
                if (std::optional<std::string> found = tree_->next()) return library(std::move(*found), false);
            } catch (const std::bad_alloc&) {
                // nextPath_ is already past the path being walked, hence the 1 taken off; the next
                // turn of the loop hands this step out.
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
