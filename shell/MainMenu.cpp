#include "shell/MainMenu.h"

#include "dirlist/DirectoryListing.h"
#include "help/Help.h"
#include "program/TextRules.h"
#include "qlb/ProcedureNames.h"
#include "shell/DefaultsForm.h"
#include "shell/DropDos.h"
#include "shell/Goodbye.h"
#include "shell/StartUp.h"

namespace tarsen {

void START(Program& program) {
    dos::Console& dos = program.dos;
    program.step([&] { dos.CloseAllFiles(); });
    program.step([&] { dos.ShowScreenImage(startUpImage(program.settings, "main.ovl")); });
    dos.Locate(2, 66);
    dos.PrintText(dos.CurrentDate(), dos::Ending::Newline);
}

namespace {
using Command = void (*)(Program&);

// The command a main-menu key chooses, or none.
Command commandFor(const dos::Key& OPTION) {
    if (capitals(OPTION) == "H") return HELPME;
    if (OPTION == "1") return SET_GLOBAL_OPTIONS;
    if (OPTION == "2") return DISPLAY_QLB_FILES;
    if (OPTION == "3") return PRINT_PROC_NAMES;
    if (OPTION == "4") return DROP_DOS;
    if (OPTION == "0") return GOODBYE;
    return nullptr;
}
}  // namespace

void MAINLOOP(Program& program) {
    dos::Console& dos = program.dos;
    for (;;) {
        dos.Locate(2, 6);
        dos.PrintText(dos.CurrentTime(), dos::Ending::Newline);
        program.OPTION = dos.PollKey();
        if (program.OPTION.empty()) continue;
        if (const Command command = commandFor(program.OPTION)) return command(program);
    }
}

}  // namespace tarsen
