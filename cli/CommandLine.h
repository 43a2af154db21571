#pragma once
// The command line for scripts: `tarsen` given any argument. It works on
// host paths and never starts the full screen.

#include <string_view>

namespace tarsen::cli {

// Parses the arguments, runs the command, and returns the exit status.
int runCommandLine(int argc, const char* const* argv, std::string_view version);

}  // namespace tarsen::cli
