#pragma once
// The texts of the help: the menu, placed line by line, and the four pages,
// written one below the other from row 1. Leading blanks position the lines.

#include <array>
#include <span>
#include <string_view>

namespace tarsen::help {

struct PlacedLine {
    int row;
    int column;
    std::string_view text;
};

inline constexpr std::array<PlacedLine, 8> MenuLines{{
    {1, 16, "TARSEN"},
    {2, 13, "On-Line Help"},
    {4, 7, "Select Help Topic to View:"},
    {5, 3, "1. Help on Setting Global Defaults"},
    {6, 3, "2. Help on Displaying A Directory of .QLB Files"},
    {7, 3, "3. Help on Viewing .QLB Procedure Names"},
    {8, 3, "4. Help on Temporary Drop to DOS"},
    {10, 3, "X. Exit Help and Return to MAin Menu"},
}};

// HELP.SET.DEFAULT: the page of topic 1, the defaults form.
inline constexpr std::array<std::string_view, 9> SetDefaultLines{{
    "",
    "                 Help on Setting Global Defaults for TARSEN",
    "               ----------------------------------------------",
    "     The function for setting global defaults allows you to set default",
    " options such as the location of Quick Libraries, a default output device,",
    " a default printer port for multiple printer operations, default disk file",
    " name, path options for overlay files, and user information. ",
    "",
    "                    Press any key to continue",
}};

// HELP.QLB.DIR: the page of topic 2, the directory listing.
inline constexpr std::array<std::string_view, 12> QlbDirLines{{
    "",
    "                Help on Viewing a Directory of .QLB Files",
    "              ---------------------------------------------",
    "     The section on viewing a directory of Quick Libraries is designed",
    " to allow the user to display a directory of the disk showing all of the",
    " available Quick Libraries.",
    "     The listing can be directed to either:",
    "                 1. The printer",
    "                 2. The Screen",
    "                 3. A disk file",
    "",
    "                     Press any key to continue",
}};

// HELP.PROC.NAME: the page of topic 3, the symbol listing.
inline constexpr std::array<std::string_view, 12> ProcNameLines{{
    "",
    "                Help on Viewing .QBL Procedure Names",
    "              ---------------------------------------------",
    "     The section on viewing procedure names in a .QLB file was designed",
    " to allow the user to view all of the names that are available within a certain",
    " Quick Library.",
    "     The listing can be directed to either:",
    "                 1. The printer",
    "                 2. The Screen",
    "                 3. A disk file",
    "",
    "                     Press any key to continue",
}};

// HELP.DROP.DOS: the page of topic 4, the drop to the command interpreter.
inline constexpr std::array<std::string_view, 8> DropDosLines{{
    "",
    "                 Help on the Temporary Drop to DOS",
    "             -------------------------------------------",
    "     The Drop to DOS option allows you to exit to DOS temporarily to",
    " perform DOS level functions.  To return to TARSEN type <EXIT> at the",
    " DOS prompt and press <ENTER>",
    "",
    "                    Press any key to continue",
}};

struct Page {
    std::string_view key;  // the menu key that shows it, compared exactly
    std::span<const std::string_view> lines;
};

// In the order the menu compares its keys.
inline constexpr std::array<Page, 4> Pages{{
    {"1", SetDefaultLines},
    {"2", QlbDirLines},
    {"3", ProcNameLines},
    {"4", DropDosLines},
}};

}  // namespace tarsen::help
