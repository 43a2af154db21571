#pragma once
// The output destinations of the two listing commands: the one DEFOUT.DEVICE$
// names, else the one chosen on the destination menu "list.ovl". Each command
// runs its own copy of that menu, and the two copies differ as told below.

#include <optional>

#include "program/Program.h"

namespace tarsen {

enum class Destination { Screen, Printer, DiskFile };

// The trimmed DEFOUT.DEVICE$: "1" the printer, "2" a disk file, "3" the
// screen; any other value names none.
std::optional<Destination> defaultDestination(const Settings& settings);

// Where the two commands' copies of the menu differ.
struct DestinationMenuCopy {
    bool writesDate;        // the date at row 2, column 66, once
    bool capitalsInOPTION;  // OPTION$ keeps the key in capitals, not as pressed
};
// The symbol listing's menu, PRINT.PROC.NAMES2 and its key loop PNTPROCLOOP.
inline constexpr DestinationMenuCopy SymbolListingMenu{false, false};
// The directory listing's menu, DISPLAY.QLB.FILES2 and its key loop DISPDIRLOOP.
inline constexpr DestinationMenuCopy DirectoryListingMenu{true, true};

// Shows "list.ovl" from the current directory (OVL.PATH$ is for the start-up
// images) and writes the time at row 2, column 6 while it polls for a key,
// into OPTION$. R (back to the main screen: nothing), S, D and P in either
// case choose; every other key is ignored.
std::optional<Destination> destinationMenu(Program& program, DestinationMenuCopy copy);

}  // namespace tarsen
