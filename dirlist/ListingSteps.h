#pragma once
// Steps that the three listings share: their colours, the directory they list,
// the closing prompt, and the directory command whose name column the disk-file
// and printer listings copy, with all that goes around it.

#include <functional>
#include <string>

#include "program/Program.h"

namespace tarsen::dirlist {

// Light grey on blue over the whole screen.
void beginListing(Program& program);
// Back to the start colours, just before the main screen.
void endListing(Program& program);

// The trimmed setting when it is not empty; else two empty lines and the
// prompt, and the answer exactly as typed.
dos::Text presetOrAsk(Program& program, const std::string& setting, const dos::Text& prompt);

// LOCATE.PATH$: the trimmed DEFPATH.QLB$, else the answer to the path prompt.
dos::Text locatePath(Program& program);

// DIRECTORY$: the directory directly followed by "\*.QLB".
dos::Text searchPattern(const dos::Text& LOCATE_PATH);

// The heading of the disk-file and printer listings, each item handed to
// write: two blank lines (blankLine each), the heading words and the
// directory, the rule line.
void writeHeading(const std::function<void(const dos::Text&, dos::Ending)>& write, const dos::Text& blankLine,
                  const dos::Text& LOCATE_PATH);

// An empty line, the closing prompt, and a wait for any key.
void closingPrompt(Program& program);

// The command line that has the command interpreter's directory command write
// the pattern's entries into "temp.$$$". A pattern holding a character that the
// interpreter reads as command syntax (redirection, pipe, control characters)
// is refused with BadFileName, so that what was typed only ever names the
// directory to list.
dos::Text directoryCommand(const dos::Text& DIRECTORY);

// Opens "temp.$$$" on channel 2, drops the four lines of DIR's header, then
// hands the name column (the first 12 characters) of each later line to take,
// until the end of the file or a line that begins with a blank (dos::dir, the
// layout the interpreter's DIR writes). Every read is a step.
void copyNameColumn(Program& program, const std::function<void(const dos::Text&)>& take);

// Where the disk-file and printer listings differ around the name column.
struct NameColumnCopy {
    std::function<void(const dos::Text&)> take;                // each name, as copyNameColumn hands it
    std::function<void(const dos::Text&, dos::Ending)> report;  // where "No .QLB files Found" goes
    std::function<void()> removeTemporaryFile;                  // the listing's own way to remove "temp.$$$"
};

// JUMPFILES2, JUMPFILESPRINTER: under a local catch, locks the scratch file,
// runs the directory command for DIRECTORY and hands its name column to take;
// the lock is held until the temporary file is removed. The first failure on
// the way ends the names: an empty line and "No .QLB files Found" go to
// report. The temporary file is removed either way.
void copyDirectoryNames(Program& program, const dos::Text& DIRECTORY, const NameColumnCopy& copy);

}  // namespace tarsen::dirlist
