#pragma once
// What `tarsen --help` says, and the short usage a mistake is answered with,
// the commands' part of both made from the command table.

#include <string>

namespace tarsen::cli {

// Lines beginning "usage: tarsen": every way to call the program, and where
// to learn more.
std::string shortUsage();

// The whole usage: the commands and options, the full-screen program's keys,
// files and environment settings, and the exit statuses.
std::string fullHelp();

}  // namespace tarsen::cli
