/*
 * Settles where a listing goes: PRINT_PROC_NAMES opens the menu only when the stored setting
 * yields nothing, and an empty menu result ends the command.
 */
#include "program/Destination.h"

#include "program/MenuKey.h"
#include "program/TextRules.h"

namespace tarsen {

std::optional<Destination> defaultDestination(const Settings& settings) {
    const std::string device = trimmed(settings.DEFOUT_DEVICE);
    if (device == "1") return Destination::Printer;
    if (device == "2") return Destination::DiskFile;
    if (device == "3") return Destination::Screen;
    return std::nullopt;
}

std::optional<Destination> destinationMenu(Program& program, DestinationMenuCopy copy) {
    dos::Console& console = program.dos;
    console.ClearScreen();
    program.step([&] { console.ShowScreenImage("list.ovl"); });
    if (copy.writesDate) {
        // Written once; the time follows the clock while the menu waits.
        console.Locate(2, 66);
        console.PrintText(console.CurrentDate(), dos::Ending::Newline);
    }
    for (;;) {
        const dos::Key key = capitals(menuKey(program));
        // menuKey has already put the key as pressed in OPTION; with this store a typed s is left
        // there as S, without it as s, though both return Screen.
        if (copy.capitalsInOPTION) program.OPTION = key;
        if (key == "R") return std::nullopt;
        if (key == "S") return Destination::Screen;
        if (key == "D") return Destination::DiskFile;
        if (key == "P") return Destination::Printer;
    }
}

}  // namespace tarsen
