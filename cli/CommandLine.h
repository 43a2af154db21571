#pragma once
// The command line for scripts: `tarsen` given any argument. It works on
// host paths and never starts the full screen.

#include <cstdio>
#include <string_view>

namespace tarsen::cli {

// Parses the arguments, runs the command, and returns the exit status.
int runCommandLine(int argc, const char* const* argv, std::string_view version, std::FILE* out = stdout,
                   std::FILE* err = stderr);

}  // namespace tarsen::cli
