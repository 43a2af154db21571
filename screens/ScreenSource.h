#pragma once
// Screen images from readable sources. A source holds an image name, a text
// layer (25 rows of up to 80 characters in UTF-8, every one a CP437 glyph)
// and a colour layer (25 rows of up to 80 palette letters). The palette names
// each letter's colours in words, "yellow on blue"; the letter "." is the
// default that pads short colour rows. See screens/README.md.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "console/machine/Screen.h"
#include "console/machine/Text.h"

namespace tarsen::screens {

using Palette = std::map<char, std::uint8_t>;

// Throw std::runtime_error naming the line at fault.
Palette parsePalette(const std::string& source);

struct ScreenSource {
    std::string imageName;  // the file the image is shown from, "main.ovl"
    dos::CellGrid cells;
};
ScreenSource parseScreenSource(const std::string& source, const Palette& palette);

// The image file of a whole colour text screen: 0xFD, segment 0xB800,
// offset 0, length 4000, then character and attribute of every cell.
dos::Text imageFile(const dos::CellGrid& cells);

// Every screen source of a directory (the *.txt files beside its
// palette.txt), in the order of their file names.
std::vector<ScreenSource> loadScreenSources(const std::filesystem::path& directory);

}  // namespace tarsen::screens
