#include "qlb/ProcedureNames.h"

#include <optional>

#include "program/Destination.h"
#include "program/TextRules.h"
#include "qlb/SymbolListing.h"

namespace tarsen {

namespace {
dos::Text ask(Program& program, const dos::Text& prompt) {
    return program.step([&] { return program.dos.ReadItem(prompt); });
}

// The directory, a backslash and the name, in capitals, with ".QLB" unless
// the name already ends so.
dos::Text fullLibraryName(const dos::Text& PROC_PATH, const dos::Text& typedName) {
    dos::Text FILENAME = capitals(PROC_PATH) + "\\" + capitals(typedName);
    if (!FILENAME.ends_with(".QLB")) FILENAME += ".QLB";
    return FILENAME;
}

// Ends the program with a message that stays on the terminal afterwards.
[[noreturn]] void endWith(Program& program, const dos::Text& message) {
    program.step([&] { program.dos.PrintText(message, dos::Ending::Newline); });
    program.dos.present();
    throw dos::ProgramEnd(0);
}

// After a listing on the screen the main screen would draw over it at once:
// the user gets to read it first.
void pauseAfterScreenListing(Program& program) {
    program.step([&] { program.dos.PrintText("Press any key to continue", dos::Ending::None); });
    program.step([&] { program.dos.WaitForKey(); });
}
}  // namespace

void PRINT_PROC_NAMES(Program& program) {
    dos::Console& console = program.dos;
    const Settings& settings = program.settings;

    std::optional<Destination> destination = defaultDestination(settings);
    if (!destination) destination = destinationMenu(program, SymbolListingMenu);
    if (!destination) return;

    // PROCLOOP1, PL1: on a cleared screen, the directory and the library's name.
    program.step([&] { console.ClearScreen(); });
    const std::string defaultPath = trimmed(settings.DEFPATH_QLB);
    const dos::Text PROC_PATH =
        defaultPath.empty() ? ask(program, "Enter Path to Quick Library: ") : defaultPath;
    const dos::Text FILENAME =
        fullLibraryName(PROC_PATH, ask(program, "Enter name of Quick Library to display: "));

    // PROCLOOP2: the name of the destination; a disk file's from the setting
    // or the prompt.
    dos::Text OUTFILE;
    switch (*destination) {
    case Destination::Screen:
        OUTFILE = "CON";
        break;
    case Destination::Printer:
        OUTFILE = "PRN";
        break;
    case Destination::DiskFile: {
        const std::string defaultFile = trimmed(settings.DEFOUT_FILE_NAME);
        OUTFILE = defaultFile.empty() ? capitals(ask(program, "Enter name of output file: "))
                                      : defaultFile;
        break;
    }
    }

    // PROCLOOP3: the library must exist; both channels are open before its
    // header is checked.
    if (program.step([&] { return console.FirstMatchingFile(FILENAME); }).empty())
        endWith(program, "File " + FILENAME + " not found.");
    program.step([&] { console.OpenFile(FILENAME, LibraryChannel, dos::FileMode::Binary); });
    program.step([&] { console.OpenFile(OUTFILE, ListingChannel, dos::FileMode::Output); });

    ChannelLibrary library(console);
    const LibraryHeader header = checkHeader(program, library);
    if (!header.valid()) endWith(program, "Not a valid QBX Quick-Library");

    auto line = [&](const dos::Text& text) {
        program.step([&] { console.WriteFileText(ListingChannel, text, dos::Ending::Newline); });
    };
    line("Code Symbols:");
    line("");
    DUMPSYM(program, library, header, SymbolTable::Code);
    line("");
    line("Data Symbols:");
    line("");
    DUMPSYM(program, library, header, SymbolTable::Data);
    line("");

    if (*destination == Destination::Screen) pauseAfterScreenListing(program);
}

}  // namespace tarsen
