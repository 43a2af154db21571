#pragma once
// Which host files hold Quick Libraries to the commands, and where they lie:
// regular entries, not hidden (a name starting with "."), whose name ends in
// ".qlb" in any case, and the archives among them by their names (see
// isArchiveName); directories are entered only where they are directories
// themselves, never through a link.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsen::cli {

// DIRECTORY joined with a name as the host spells it; the empty directory
// (the current one, not named) gives the name alone.
std::string joinPath(std::string_view directory, std::string_view name);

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

// The Quick Libraries and archives of a tree, joined to its root, in byte
// order of their paths (walkOrder). A directory of the tree that cannot be read is handed to
// unreadable with the host's sentence, and the walk goes on; the root's
// own failure throws std::system_error.
std::vector<std::string> librariesUnder(
    const std::string& root,
    const std::function<void(const std::string& path, const std::string& sentence)>& unreadable);

}  // namespace tarsen::cli
