/*
 * Checks a screen-image file's header, then writes its data bytes one by one through Screen::at,
 * which marks each touched cell as drawn and counts a change.
 */
#include "console/machine/ScreenImage.h"

#include <algorithm>
#include <cstdint>

#include "console/machine/DosError.h"

namespace dos {

namespace {
constexpr std::size_t HeaderSize = 7;
constexpr unsigned ScreenBytes = ScreenRows * ScreenColumns * 2;

unsigned word(const Text& file, std::size_t at) {
    return static_cast<std::uint8_t>(file[at]) | static_cast<std::uint8_t>(file[at + 1]) << 8;
}
}  // namespace

void showScreenImage(Screen& screen, const Text& file) {
    // The size test comes first so that the header reads stay inside the file.
    if (file.size() < HeaderSize || static_cast<std::uint8_t>(file[0]) != 0xFD ||
        word(file, 1) != ColourTextSegment)
        throw DosError(ErrorNumber::BadFileMode);
    const unsigned offset = word(file, 3);
    const std::size_t length = word(file, 5);
    const std::size_t available = std::min(length, file.size() - HeaderSize);
    // Data running past byte 3999 of the screen is dropped without an error.
    for (std::size_t i = 0; i < available && offset + i < ScreenBytes; ++i) {
        const unsigned address = offset + static_cast<unsigned>(i);
        // Address 163 is cell 81, so row 2, column 2; being odd, it sets the attribute.
        const int cellIndex = static_cast<int>(address / 2);
        Cell& cell = screen.at(cellIndex / ScreenColumns + 1, cellIndex % ScreenColumns + 1);
        const auto byte = static_cast<std::uint8_t>(file[HeaderSize + i]);
        (address % 2 == 0 ? cell.character : cell.attribute) = byte;
    }
    if (available < length) throw DosError(ErrorNumber::BadFileMode);
}

}  // namespace dos
