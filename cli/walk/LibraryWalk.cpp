#include "cli/walk/LibraryWalk.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>

#include "host/HostPaths.h"

namespace tarsen::cli {

WalkSteps::WalkSteps(const std::vector<std::string>& paths, WalkReach reach, Scheduler& scheduler,
                     std::size_t heldEntriesMost)
    : paths_(paths.empty() ? std::vector<std::string>{""} : paths),
      reach_(reach),
      scheduler_(scheduler),
      heldEntriesMost_(heldEntriesMost) {}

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
    // Not a directory: named, a library or an archive (or ARCHIVE:MEMBER) to
    // be read; one missing is for WalkReach::Directory a directory not read.
    if (!isDirectory(path) &&
        (reach_ == WalkReach::Tree || path.find(':') != std::string::npos || dos::hostPathExists(path))) {
        named_ = library(path, true);
        return true;
    }
    if (reach_ == WalkReach::Directory) {
        Listing& listing = listingOf(nextPath_ - 1);
        if (listing.listAgain) listing = listed(path);
        if (listing.sentence) named_ = unreadable(path, std::move(*listing.sentence));
        libraries_ = std::move(listing.libraries);
        nextLibrary_ = 0;
        return true;
    }
    try {
        tree_.emplace(path, scheduler_, heldEntriesMost_);
        named_ = WalkStep{WalkStep::Kind::UnreadableBelow, path, false, {}, tree_->unreadable()};
    } catch (const std::bad_alloc&) {
        tree_.reset();
        named_ = unreadable(path, OutOfMemory);
    }
    return true;
}

WalkSteps::Listing& WalkSteps::listingOf(std::size_t at) {
    if (at - listedFrom_ < listings_.size()) return listings_[at - listedFrom_];
    listedFrom_ = at;
    listings_ = std::vector<Listing>(std::min(ListedAtOnce, paths_.size() - at));
    std::atomic<std::size_t> held = 0;
    std::vector<Scheduler::Task> tasks;
    for (std::size_t i = 0; i < listings_.size(); ++i)
        tasks.emplace_back([this, i, &held] {
            Listing& listing = listings_[i];
            listing = listed(paths_[listedFrom_ + i]);
            const std::size_t count = listing.libraries.size();
            if (held.fetch_add(count) + count > heldEntriesMost_) listing = Listing{{}, {}, true};
        });
    scheduler_.run(std::move(tasks));
    return listings_.front();
}

WalkSteps::Listing WalkSteps::listed(const std::string& directory) {
    Listing listing;
    try {
        listing.libraries = librariesIn(directory);
    } catch (const std::system_error& fault) {
        listing.sentence = fault.code().message();
    } catch (const std::bad_alloc&) {
        listing.sentence = OutOfMemory;
    }
    return listing;
}

std::optional<WalkStep> WalkSteps::next() {
    for (;;) {
        if (named_) return std::exchange(named_, std::nullopt);
        if (nextLibrary_ < libraries_.size()) return library(std::move(libraries_[nextLibrary_++]), false);
        if (tree_) {
            try {
                if (std::optional<std::string> found = tree_->next()) return library(std::move(*found), false);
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
