#pragma once
// Screen-image files: byte 0 is 0xFD, then a 16-bit segment, offset and length,
// then the bytes for text-screen memory (character, attribute, row by row).

#include "console/machine/Screen.h"
#include "console/machine/Text.h"

namespace dos {

constexpr unsigned ColourTextSegment = 0xB800;

// Copies the image's bytes into the screen cells; cursor and colours stay.
// Throws BadFileMode for a file that is no image of the colour text screen,
// and, after showing what there is, for data shorter than announced.
void showScreenImage(Screen& screen, const Text& file);

}  // namespace dos
