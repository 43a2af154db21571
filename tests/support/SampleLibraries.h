#pragma once
// The sample Quick Libraries of the demo directory.

#include <filesystem>

namespace tarsen::fixtures {

// Writes into the directory: GRAPHICS.QLB and KEYBOARD.QLB (small libraries
// with run-time names among their own), "Statistics Toolkit.qlb" (a long
// host name, seen under its DOS alias, with long symbol names) and
// NOTALIB.QLB (a text file, not a library).
void writeSampleLibraries(const std::filesystem::path& directory);

}  // namespace tarsen::fixtures
