// console_probe: the console layer on a real terminal, for people and for the
// end-to-end tests.
//
//   console_probe [IMAGE]
//
// Shows a screen image (the file IMAGE, or one built in memory: a box, every
// glyph, every colour) with the time at row 25; any key goes on to coloured
// text and a typed line (ReadLine); then shows the DOS codes of every key
// pressed, Esc or q to leave. Ctrl+C is the break key throughout. An image
// that cannot be read is reported on the terminal below the command.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "console/Console.h"
#include "console/machine/ScreenImage.h"
#include "console/terminal/TerminalBackend.h"
#include "host/HostConfig.h"
#include "tools/ToolUsage.h"

namespace {

constexpr const char* Usage =
    "usage: console_probe [IMAGE]\n"
    "Shows the screen image IMAGE (or a built-in one: a box, every glyph, every\n"
    "colour) on this terminal; any key goes on to coloured text and a typed line,\n"
    "then to the DOS codes of every key pressed (Esc or q leaves). Ctrl+C is the\n"
    "break key throughout.\n";

using dos::Console;
using dos::Ending;
using dos::Text;

// An image in the screen-image file form: a double-line box in white on blue,
// every one of the 256 glyphs, every attribute.
Text builtInImage() {
    Text cells(dos::ScreenRows * dos::ScreenColumns * 2, '\0');
    auto put = [&](int row, int column, unsigned char character, unsigned char attribute) {
        const std::size_t at = static_cast<std::size_t>(((row - 1) * dos::ScreenColumns + column - 1) * 2);
        cells[at] = static_cast<char>(character);
        cells[at + 1] = static_cast<char>(attribute);
    };
    for (int row = 1; row <= dos::ScreenRows; ++row)
        for (int column = 1; column <= dos::ScreenColumns; ++column) put(row, column, ' ', 0x07);
    for (int column = 2; column < dos::ScreenColumns; ++column) {
        put(1, column, 0xCD, 0x1F);
        put(3, column, 0xCD, 0x1F);
        put(2, column, ' ', 0x1F);
    }
    put(1, 1, 0xC9, 0x1F);
    put(1, 80, 0xBB, 0x1F);
    put(2, 1, 0xBA, 0x1F);
    put(2, 80, 0xBA, 0x1F);
    put(3, 1, 0xC8, 0x1F);
    put(3, 80, 0xBC, 0x1F);
    const std::string title = "TARSEN console probe";
    for (std::size_t i = 0; i < title.size(); ++i)
        put(2, 31 + static_cast<int>(i), static_cast<unsigned char>(title[i]), 0x1E);
    for (int code = 0; code < 256; ++code)
        put(5 + code / 32, 9 + 2 * (code % 32), static_cast<unsigned char>(code), 0x07);
    for (int attribute = 0; attribute < 256; ++attribute) {
        const int row = 14 + attribute / 32;
        const int column = 9 + 2 * (attribute % 32);
        put(row, column, "0123456789ABCDEF"[attribute & 15], static_cast<unsigned char>(attribute));
        put(row, column + 1, 0xDB, static_cast<unsigned char>(attribute));
    }
    Text image = "\xFD";
    auto word = [&](unsigned value) {
        image += static_cast<char>(value & 0xFF);
        image += static_cast<char>(value >> 8);
    };
    word(dos::ColourTextSegment);
    word(0);
    word(static_cast<unsigned>(cells.size()));
    return image + cells;
}

std::optional<Text> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void showTime(Console& console) {
    const int row = console.screen().row();
    const int column = console.screen().column();
    console.Locate(25, 72);
    console.PrintText(console.CurrentTime(), Ending::None);
    console.Locate(row, column);
}

dos::Key waitShowingTime(Console& console) {
    for (;;) {
        showTime(console);
        if (dos::Key key = console.PollKey(); !key.empty()) return key;
    }
}

Text codes(const dos::Key& key) {
    Text text = "key";
    for (unsigned char c : key) text += " " + std::to_string(c);
    return text;
}

void run(Console& console, const char* imageFile) {
    const std::optional<Text> image = imageFile ? readFile(imageFile) : builtInImage();
    if (!image) {
        // Written before the first clear: it appears below the command and
        // stays when the probe has ended.
        console.PrintText(std::string("No image ") + imageFile, Ending::Newline);
        return;
    }
    dos::showScreenImage(console.screen(), *image);
    console.Locate(25, 1);
    console.PrintText("Press a key to go on", Ending::None);
    waitShowingTime(console);

    console.SetColour(7, 0, 0);
    console.ClearScreen();
    console.SetColour(14, 1, 0);
    console.PrintText("Yellow on blue", Ending::NextZone);
    console.SetColour(4, 7, 0);
    console.PrintText("Red on grey", Ending::NextZone);
    console.SetColour(26, 0, 0);
    console.PrintText("Blinking bright green", Ending::Newline);
    console.SetColour(7, 0, 0);
    const Text line = console.ReadLine("Type a line: ", false);
    console.PrintText("You typed: [" + line + "]", Ending::Newline);
    console.PrintText("Press keys (Esc or q leaves):", Ending::Newline);
    for (;;) {
        const dos::Key key = waitShowingTime(console);
        console.PrintText(codes(key), Ending::Newline);
        if (key == "\x1b" || key == "q") return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = tools::usageEnd(argc, argv, Usage, argc <= 2 && (argc == 1 || !tools::isOption(argv[1]))))
        return *status;
    try {
        dos::TerminalBackend backend;
        Console console(backend, dos::HostConfig::fromEnvironment());
        try {
            run(console, argc > 1 ? argv[1] : nullptr);
        } catch (const dos::ProgramEnd& end) {
            return end.status();
        }
        console.present();
        return 0;
    } catch (const dos::NoTerminal& e) {
        std::fprintf(stderr, "console_probe: %s\n", e.what());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "console_probe: %s\n", e.what());
        return 1;
    }
}
