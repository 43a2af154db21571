#pragma once
// The libraries that a command's PATH operands lead to, as `find` walks
// them: a PATH that is not a directory is a library named on the command
// line; a directory, the libraries below it, in byte order of their paths.

#include <functional>
#include <string>
#include <vector>

#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

// Calls library for each, in order; a path or a directory below one that
// cannot be read goes to unreadable in its place, with the host's sentence
// (the current directory, when it is meant, as "."). No paths: the current
// directory, its libraries' paths without "./".
void forEachLibrary(const std::vector<std::string>& paths,
                    const std::function<void(const std::string& library, LibrarySource source)>& library,
                    const std::function<void(const std::string& path, const std::string& sentence)>& unreadable);

}  // namespace tarsen::cli
