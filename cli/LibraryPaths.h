#pragma once
// The libraries that a command's PATH operands lead to, as `find` walks
// them: a PATH that is no directory is named (a library, an archive or
// ARCHIVE:MEMBER); a directory, each library and archive below it found, in
// byte order of their paths.

#include <functional>
#include <string>
#include <vector>

#include "cli/LibrarySources.h"

namespace tarsen::cli {

// Hands each library, and each failure to give one, to the visitor, in
// order; a path or a directory below one that cannot be read goes to
// unreadable in its place, with the host's sentence (the current directory,
// when it is meant, as "."). No paths: the current directory, its
// libraries' paths without "./".
void visitPaths(const std::vector<std::string>& paths, LibraryVisitor& visitor,
                const std::function<void(const std::string& path, const std::string& sentence)>& unreadable);

// Whether a failure of visitPaths is only to be said, not the user's
// trouble: a file met in a walk, or in an archive, that is not a Quick
// Library. One named among the paths is a mistake.
bool onlySkipped(const std::vector<std::string>& paths, const std::string& path, const LibraryFailure& failure);

}  // namespace tarsen::cli
