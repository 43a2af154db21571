#pragma once
// A tree's Quick Libraries and archives, one at a time, joined to its root,
// in byte order of their paths (beforeInWalkOrder: "a.qlb" before "a/b.qlb", an
// archive's libraries among them), and the directories in it that cannot be
// read.
//
// The whole tree is listed first, each directory a task of a Scheduler's run
// (every core, the threads that read the libraries of a path before it
// among them: a listing costs the host far more than walking its entries does),
// so that its unreadable directories are known before any library is shown,
// as a walk that lists every directory before it reads a library has always
// shown them. What is held is the tree's directories and, up to a budget,
// the entries a walk goes on to, each directory's let go once walked; past
// the budget a directory's entries are listed again when the walk comes to
// it, so that memory stays flat however many libraries a tree holds.
// Nothing recurses: a tree as deep as a path can reach takes no more of the
// thread's stack than a flat one.

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/schedule/Scheduler.h"
#include "host/HostPaths.h"

namespace tarsen::cli {

// A directory that cannot be read, and the host's sentence for it.
struct UnreadableDirectory {
    std::string path;
    std::string sentence;
};

class LibraryTree {
public:
    // How many entries the listing holds for the walk at most: about 10 MiB.
    static constexpr std::size_t HeldEntriesMost = std::size_t{1} << 18;

    // Lists the tree below root (as the user gave it; empty for the current
    // directory, whose libraries' paths are then their names below it).
    // Throws std::bad_alloc when memory runs out.
    LibraryTree(std::string root, Scheduler& scheduler, std::size_t heldEntriesMost = HeldEntriesMost);
    LibraryTree(const LibraryTree&) = delete;
    LibraryTree& operator=(const LibraryTree&) = delete;

    // The directories that cannot be read, in byte order of their paths, as
    // the walk would meet them (the root alone when it cannot be read itself).
    std::vector<UnreadableDirectory> unreadable() const;

    // The next library or archive; a directory that cannot be read is passed over.
    std::optional<std::string> next();

private:
    struct Directory {
        std::string path;
        dos::HostEntry entry;                 // as its parent lists it; the root's name is empty
        std::string sentence;                 // why it cannot be read; empty when it was
        bool listAgain = false;               // its entries were not held: the walk lists them
        std::vector<dos::HostEntry> entries;  // the libraries and directories, in walk order
        std::vector<Directory*> below;        // its directories, in walk order
    };
    struct Level {
        Directory* directory;
        std::size_t nextEntry = 0;
        std::size_t nextBelow = 0;
    };

    // A task: lists one directory, and gives the scheduler its directories' listings.
    void list(Directory& directory, Scheduler& scheduler);
    Directory& added(std::string path, std::string name);
    // The walk goes down into a directory.
    void enter(Directory& directory);
    // The directory below of that name, if the listing met one.
    static Directory* belowNamed(const Directory& directory, const dos::HostEntry& entry);

    const std::size_t heldEntriesMost_;
    std::atomic<std::size_t> heldEntries_ = 0;
    std::mutex mutex_;                   // for directories_, while the tree is listed
    std::deque<Directory> directories_;  // the root first; none moves
    std::vector<Level> levels_;          // the walk's way down to where it is
};

}  // namespace tarsen::cli
