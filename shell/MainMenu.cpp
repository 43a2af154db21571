/*
 * Draws the main screen and turns a key into a single command. START has to run again before each
 * MAINLOOP, since commands clear or replace the screen.
 */
#include "shell/MainMenu.h"

#include "dirlist/DirectoryListing.h"
#include "help/Help.h"
#include "program/MenuKey.h"
#include "program/TextRules.h"
#include "qlb/ProcedureNames.h"
#include "shell/DefaultsForm.h"
#include "shell/DropDos.h"
#include "shell/Goodbye.h"
#include "shell/StartUp.h"

namespace tarsen {

void START(Program& program) {
    dos::Console& console = program.dos;
    program.step([&] { console.CloseAllFiles(); });
    // The name is built inside the step, so a retry follows the current OVL_PATH.
    program.step([&] { console.ShowScreenImage(startUpImage(program.settings, "main.ovl")); });
    console.Locate(2, 66);
    console.PrintText(console.CurrentDate(), dos::Ending::Newline);
}

namespace {
using Command = void (*)(Program&);

// The command a main-menu key chooses, or none.
Command commandFor(const dos::Key& OPTION) {
    // Folding the case lets "h" and "H" both choose help.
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
    // A null command means the key chose nothing, so another is awaited. GOODBYE leaves by
    // throwing ProgramEnd.
    for (;;)
        if (const Command command = commandFor(menuKey(program))) return command(program);
}

}  // namespace tarsen
