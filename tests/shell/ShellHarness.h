#pragma once
// The program with a defaults file and marked screen images in place: every
// image is filled with one letter, so a test tells from the screen which
// image it shows.

#include <string>
#include <vector>

#include "tests/support/ProgramHarness.h"

namespace tarsen::fixtures {

struct ShellHarness : ProgramHarness {
    ShellHarness() {
        writeFile("TARSEN.DEF", "\r\n\r\n\r\n\r\n\r\n");
        writeImage("cs.ovl", 'C');
        writeImage("hdr2.ovl", 'T');
        writeImage("main.ovl", 'M');
        writeImage("soreg.ovl", 'S');
        writeImage("DEFSET.OVL", 'D');
        writeImage("list.ovl", 'L');
    }

    // What a screen shows: the marker letter of its image, 'h' for the help
    // menu, '?' for anything else.
    static char shows(const dos::Screen& screen) {
        if (rowText(screen, 2).find("On-Line Help") != std::string::npos) return 'h';
        const char marker = static_cast<char>(screen.at(20, 40).character);
        return std::string("CTMSDL").find(marker) == std::string::npos ? '?' : marker;
    }

    // The screens shown while the program waited, one letter each; a screen
    // that shows the same as the one before it adds nothing.
    std::string screensShown() const {
        std::string letters;
        for (const dos::Screen& screen : backend.shown) {
            const char letter = shows(screen);
            if (letters.empty() || letters.back() != letter) letters += letter;
        }
        return letters;
    }
};

}  // namespace tarsen::fixtures
