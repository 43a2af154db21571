#pragma once
// The host configuration of a test's console: drive C: is one host
// directory, which is also the current directory.

#include <filesystem>

#include "host/HostConfig.h"

namespace dos::test_support {

inline HostConfig driveConfigAt(const std::filesystem::path& root) {
    HostConfig config;
    config.drives = "C=" + root.string();
    config.currentDirectory = root.string();
    return config;
}

}  // namespace dos::test_support
