#include "dirlist/Listings.h"
#include "program/TextRules.h"

namespace tarsen {

Destination DISPLAY_QLB_FILES2(Program& program) {
    dos::Console& console = program.dos;
    console.ClearScreen();
    // Always from the current directory: OVL.PATH$ is for the start-up images.
    program.step([&] { console.ShowScreenImage("list.ovl"); });
    // The date is written once; the time follows the clock while the menu waits.
    console.Locate(2, 66);
    console.PrintText(console.CurrentDate(), dos::Ending::Newline);

    for (;;) {  // DISPDIRLOOP
        console.Locate(2, 6);
        console.PrintText(console.CurrentTime(), dos::Ending::Newline);
        program.OPTION = console.PollKey();
        if (program.OPTION.empty()) continue;
        program.OPTION = capitals(program.OPTION);
        if (program.OPTION == "R") return Destination::MainScreen;
        if (program.OPTION == "S") return Destination::Screen;
        if (program.OPTION == "D") return Destination::DiskFile;
        if (program.OPTION == "P") return Destination::Printer;
    }
}

}  // namespace tarsen
