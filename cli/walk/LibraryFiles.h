#pragma once
// Which host files hold Quick Libraries to the commands, and where they lie:
// regular entries, not hidden (a name starting with "."), whose name ends in
// ".qlb" in any case, and the archives among them by their names (see
// isArchiveName), executables too (isExecutableName: a self-extracting
// archive is one); directories are entered only where they are directories
// themselves, never through a link.

#include <string>
#include <string_view>
#include <vector>

#include "host/HostPaths.h"

namespace tarsen::cli {

// DIRECTORY joined with a name as the host spells it; the empty directory
// (the current one, not named) gives the name alone.
std::string joinPath(std::string_view directory, std::string_view name);

// A path as the host takes it: the current directory, ".", for the empty
// one (the current directory not named).
std::string hostPath(std::string_view path);

// Whether an entry of this name counts as a Quick Library by its name.
bool isLibraryName(std::string_view name);
// Whether it counts as a library or an archive.
bool holdsLibraries(std::string_view name);

// The Quick Libraries and archives of one directory, joined to it, in byte
// order of their names (beforeInWalkOrder). Throws std::system_error when the
// directory cannot be read.
std::vector<std::string> librariesIn(const std::string& directory);

// Whether a walk goes on to this entry of a directory: a directory or a
// library (or an archive) by its name, not hidden.
bool walkedEntry(const dos::HostEntry& entry);

// Siblings in the order of the paths they give, in byte order: a
// directory's name counts with the separator after it, an archive's with
// the ':' after it that its libraries' paths have (ARCHIVE:MEMBER): "a.qlb"
// before "a/", "a/" before "a0".
bool beforeInWalkOrder(const dos::HostEntry& a, const dos::HostEntry& b);

}  // namespace tarsen::cli
