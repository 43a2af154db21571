// Any file given as a screen image: the loader never crashes or reads past
// the file, fails only with 54, leaves cursor and colours alone, and puts each
// data byte exactly in the cell half its address names, nothing elsewhere.
#include <cstdint>
#include <cstdlib>

#include "console/machine/DosError.h"
#include "console/machine/ScreenImage.h"

namespace {
constexpr std::size_t HeaderSize = 7;
constexpr std::size_t ScreenBytes = dos::ScreenRows * dos::ScreenColumns * 2;

unsigned word(const std::uint8_t* data, std::size_t at) { return data[at] | data[at + 1] << 8; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dos::Screen screen;
    screen.setColour(14, 1, 3);
    screen.locate(12, 40);
    // Every cell starts as its own index, so a misplaced byte shows.
    dos::CellGrid expected = screen.cells();
    for (std::size_t i = 0; i < expected.size(); ++i)
        expected[i] = dos::Cell{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
    screen.cells() = expected;

    const bool image = size >= HeaderSize && data[0] == 0xFD && word(data, 1) == dos::ColourTextSegment;
    bool complete = image;
    if (image) {
        const std::size_t offset = word(data, 3);
        const std::size_t length = word(data, 5);
        complete = size - HeaderSize >= length;
        for (std::size_t i = 0; i < length && HeaderSize + i < size; ++i) {
            const std::size_t address = offset + i;
            if (address >= ScreenBytes) break;
            dos::Cell& cell = expected[address / 2];
            (address % 2 == 0 ? cell.character : cell.attribute) = data[HeaderSize + i];
        }
    }

    int failure = 0;
    try {
        dos::showScreenImage(screen, dos::Text(reinterpret_cast<const char*>(data), size));
    } catch (const dos::DosError& error) {
        failure = error.number();
    }
    if (failure != (complete ? 0 : 54)) std::abort();
    if (screen.cells() != expected) std::abort();
    if (screen.row() != 12 || screen.column() != 40 || screen.attribute() != 0x1E || screen.border() != 3)
        std::abort();
    return 0;
}
