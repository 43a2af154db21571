#include "dirlist/Listings.h"
#include "program/TextRules.h"

namespace tarsen {

Destination DISPLAY_QLB_FILES2(Program& program) {
    dos::Console& dos = program.dos;
    dos.ClearScreen();
    // Always from the current directory: OVL.PATH$ is for the start-up images.
    program.step([&] { dos.ShowScreenImage("list.ovl"); });
    // The date is written once; the time follows the clock while the menu waits.
    dos.Locate(2, 66);
    dos.PrintText(dos.CurrentDate(), dos::Ending::Newline);

    for (;;) {  // DISPDIRLOOP
        dos.Locate(2, 6);
        dos.PrintText(dos.CurrentTime(), dos::Ending::Newline);
        program.OPTION = dos.PollKey();
        if (program.OPTION.empty()) continue;
        program.OPTION = capitals(program.OPTION);
        if (program.OPTION == "R") return Destination::MainScreen;
        if (program.OPTION == "S") return Destination::Screen;
        if (program.OPTION == "D") return Destination::DiskFile;
        if (program.OPTION == "P") return Destination::Printer;
    }
}

}  // namespace tarsen
