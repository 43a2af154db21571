#include "shell/DefaultsForm.h"

#include <array>

#include "shell/DefaultsFile.h"

namespace tarsen {

namespace {
struct Entry {
    int row;
    int column;
    std::string Settings::*setting;
};

// In the order they are filled.
constexpr std::array<Entry, 5> Entries{{
    {6, 45, &Settings::DEFPATH_QLB},
    {8, 55, &Settings::DEFOUT_DEVICE},
    {11, 56, &Settings::DEFOUT_FILE_NAME},
    {13, 36, &Settings::LINEPRNT_NUM},
    {15, 44, &Settings::OVL_PATH},
}};
}  // namespace

void SET_GLOBAL_OPTIONS(Program& program) {
    constexpr int Channel = 1;
    dos::Console& console = program.dos;
    console.ClearScreen();
    // The new file stands beside the old one until it is closed, so an
    // unwritable TARSEN.DEF is reported here, before any entry, and the old
    // five lines survive a break during the entries.
    program.step([&] { console.OpenFile(DefaultsFileName, Channel, dos::FileMode::Replace); });
    program.step([&] { console.ShowScreenImage("DEFSET.OVL"); });
    for (const Entry& entry : Entries) {
        console.Locate(entry.row, entry.column);
        program.settings.*entry.setting = console.ReadLine("", true);
    }
    writeDefaults(program, Channel);
    // Only this close puts the new file in the old one's place.
    program.step([&] { console.CloseFile(Channel); });
}

}  // namespace tarsen
