/*
 * Holds the stages of a listing: colours, questions, heading, directory command and closing
 * prompt. copyDirectoryNames ties several together: it locks the temporary file, has the DIR
 * command write into it, passes the name column on through copyNameColumn and has the file
 * removed. The callbacks that it and writeHeading receive decide where the text goes, so the same
 * steps serve different outputs.
 */
#include "dirlist/ListingSteps.h"

#include <algorithm>
#include <string_view>

#include "dirlist/ListingTexts.h"
#include "program/TextRules.h"

namespace tarsen::dirlist {

namespace {
// What a DOS command line reads as redirection, a pipe or its end. None of
// them can stand in a DOS name.
bool isCommandSyntax(char c) {
    // Where char is signed, bytes from 128 up would be negative without the cast and count as
    // control characters.
    return static_cast<unsigned char>(c) < 32 || std::string_view("<>|").find(c) != std::string_view::npos;
}
}  // namespace

void beginListing(Program& program) {
    program.dos.ClearScreen();
    program.dos.SetColour(7, 9, 1);
    program.dos.ClearScreen();
}

void endListing(Program& program) { program.dos.SetColour(7, 0, 0); }

dos::Text presetOrAsk(Program& program, const std::string& setting, const dos::Text& prompt) {
    dos::Text preset = trimmed(setting);
    if (!preset.empty()) return preset;
    program.dos.PrintText("", dos::Ending::Newline);
    program.dos.PrintText("", dos::Ending::Newline);
    return program.dos.ReadLine(prompt, false);
}

dos::Text locatePath(Program& program) { return presetOrAsk(program, program.settings.DEFPATH_QLB, PathPrompt); }

dos::Text searchPattern(const dos::Text& LOCATE_PATH) { return LOCATE_PATH + PatternSuffix; }

void writeHeading(const std::function<void(const dos::Text&, dos::Ending)>& write, const dos::Text& blankLine,
                  const dos::Text& LOCATE_PATH) {
    write(blankLine, dos::Ending::Newline);
    write(blankLine, dos::Ending::Newline);
    write(HeadingWords, dos::Ending::None);
    write(LOCATE_PATH, dos::Ending::Newline);
    write(RuleLine, dos::Ending::Newline);
}

void closingPrompt(Program& program) {
    program.dos.PrintText("", dos::Ending::Newline);
    program.dos.PrintText(ClosingPrompt, dos::Ending::Newline);
    program.dos.WaitForKey();
}

dos::Text directoryCommand(const dos::Text& DIRECTORY) {
    // Thrown inside the try block of copyDirectoryNames, so the report there is the no-files text.
    // For C:\QB\*.QLB the command is dir C:\QB\*.QLB >temp.$$$.
    if (std::any_of(DIRECTORY.begin(), DIRECTORY.end(), isCommandSyntax))
        throw dos::DosError(dos::ErrorNumber::BadFileName);
    return "dir " + DIRECTORY + " >" + TemporaryFile;
}

void copyNameColumn(Program& program, const std::function<void(const dos::Text&)>& take) {
    dos::Console& console = program.dos;
    program.step([&] { console.OpenFile(TemporaryFile, TemporaryChannel, dos::FileMode::Input); });
    for (int line = 0; line < dos::dir::HeaderLines; ++line)  // DIR's header, dropped: GARBAGE1$ to GARBAGE4$
        program.step([&] { console.ReadFileLine(TemporaryChannel); });

    while (!program.step([&] { return console.AtEndOfFile(TemporaryChannel); })) {
        const dos::Text WHOLE_FILE = program.step([&] { return console.ReadFileLine(TemporaryChannel); });
        // A line shorter than the name column is taken whole.
        const dos::Text QLB_NAME = WHOLE_FILE.substr(0, dos::dir::NameColumns);
        // The free-space line begins with a blank; an empty line is copied.
        if (!QLB_NAME.empty() && QLB_NAME.front() == dos::dir::NotAnEntry) break;
        take(QLB_NAME);
    }
}

void copyDirectoryNames(Program& program, const dos::Text& DIRECTORY, const NameColumnCopy& copy) {
    dos::Console& console = program.dos;
    // Declared outside the try block so that the lock also covers the removal in the catch.
    dos::ScratchFileLock temporaryFile;  // held from the directory command to the removal of its file
    try {
        // Ends with the try block, before the catch body runs, so a failure while reporting or
        // removing there is no longer under the local catch.
        const ErrorHandler::LocalCatch jumpOnFailure(program.errors);
        program.step([&] { temporaryFile = console.LockScratchFile(TemporaryFile); });
        program.step([&] { console.RunCommand(directoryCommand(DIRECTORY)); });
        copyNameColumn(program, copy.take);
        copy.removeTemporaryFile();
    } catch (const dos::DosError&) {
        // Names already passed to take stay where they went. A DosError from the removal above
        // also arrives here, and the removal is then tried once more.
        copy.report("", dos::Ending::Newline);
        copy.report(NoFilesFound, dos::Ending::Newline);
        copy.removeTemporaryFile();
    }
}

}  // namespace tarsen::dirlist
