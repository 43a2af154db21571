#pragma once
// Which host files hold Quick Libraries to the commands, and where they lie:
// regular entries, not hidden (a name starting with "."), whose name ends in
// ".qlb" in any case, and the archives among them by their names (see
// isArchiveName); directories are entered only where they are directories
// themselves, never through a link.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host/HostPaths.h"

namespace tarsen::cli {

// DIRECTORY joined with a name as the host spells it; the empty directory
// (the current one, not named) gives the name alone.
std::string joinPath(std::string_view directory, std::string_view name);

// A path as the host takes it: the current directory, ".", for the empty
// one (the current directory not named).
std::string hostPath(std::string_view path);

// Whether two names are the same but for the letter case of a to z.
bool sameIgnoringCase(std::string_view a, std::string_view b);
// Whether name ends in ending, but for the letter case of a to z.
bool endsWithIgnoringCase(std::string_view name, std::string_view ending);

// Whether an entry of this name counts as a Quick Library by its name.
bool isLibraryName(std::string_view name);
// Whether it counts as a library or an archive.
bool holdsLibraries(std::string_view name);

// The Quick Libraries and archives of one directory, joined to it, in byte
// order of their names (walkOrder). Throws std::system_error when the
// directory cannot be read.
std::vector<std::string> librariesIn(const std::string& directory);

// A directory that cannot be read, and the host's sentence for it.
struct UnreadableDirectory {
    std::string path;
    std::string sentence;
};

// The directories of a tree that cannot be read, in the order the tree's
// directories list them (the root alone when it cannot be read itself): as
// a walk that lists every directory before it reads a library has always
// named them. Walked with a stack of its own, one directory's names a level.
std::vector<UnreadableDirectory> unreadableDirectories(const std::string& root);

// The Quick Libraries and archives of a tree, one at a time, joined to its
// root, in byte order of their paths (walkOrder: "a.qlb" before "a/b.qlb",
// an archive's libraries among them); a directory that cannot be read is
// passed over (unreadableDirectories names it). The walk keeps
// its own stack, so a tree as deep as a path can reach takes no more of the
// thread's stack than a flat one, and holds one directory's entries a level.
// Throws std::bad_alloc when memory runs out.
class LibraryTree {
public:
    // The root as the user gave it; empty for the current directory, whose
    // libraries' paths are then their names below it.
    explicit LibraryTree(std::string root) : root_(std::move(root)) {}

    std::optional<std::string> next();

private:
    struct Level {
        std::string directory;
        std::vector<dos::HostEntry> entries;  // the libraries and directories, in byte order of their paths
        std::size_t next = 0;
    };

    std::string root_;
    bool started_ = false;
    std::vector<Level> levels_;
};

}  // namespace tarsen::cli
