#pragma once
// The layout of what the interpreter's DIR writes, DOS 3.3's: the interpreter
// writes it, and the directory listings that copy DIR's name column read it.

#include <cstddef>

namespace dos::dir {

// An empty line, the volume line, "Directory of" and an empty line.
inline constexpr int HeaderLines = 4;

// Each entry line begins with its name: the base padded to 8, a blank and the
// extension padded to 3, no dot.
inline constexpr std::size_t BaseColumns = 8;
inline constexpr std::size_t ExtensionColumns = 3;
inline constexpr std::size_t NameColumns = BaseColumns + 1 + ExtensionColumns;

// Every line after the header that is not an entry (the trailer, "N File(s)
// ... bytes free") begins with a blank, which no name does.
inline constexpr char NotAnEntry = ' ';

}  // namespace dos::dir
