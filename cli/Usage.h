#pragma once
// What `tarsen --help` says, and the short usage a mistake is answered with.

#include <string_view>

namespace tarsen::cli {

// Lines beginning "usage: tarsen": every way to call the program, and where
// to learn more.
extern const std::string_view ShortUsage;

// The whole usage: the commands and options, the full-screen program's keys,
// files and environment settings, and the exit statuses.
extern const std::string_view FullHelp;

}  // namespace tarsen::cli
