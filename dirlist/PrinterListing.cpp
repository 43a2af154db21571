#include "dirlist/ListingSteps.h"
#include "dirlist/ListingTexts.h"
#include "dirlist/Listings.h"

namespace tarsen {

using namespace dirlist;

namespace {

void print(Program& program, const dos::Text& text, dos::Ending ending) {
    program.step([&] { program.dos.PrintToPrinter(text, ending); });
}

// LOOPMEAGAINPRINTER: the command interpreter deletes the temporary file while
// channel 2 still holds it open.
void eraseTemporaryFile(Program& program) {
    program.step([&] { program.dos.RunCommand(EraseTemporaryFile); });
}

}  // namespace

void LIST_PRINTER(Program& program) {
    dos::Console& console = program.dos;
    beginListing(program);
    const dos::Text LOCATE_PATH = locatePath(program);

    // NOPE4: the heading, its blank lines empty. The printer starts a new line
    // after its 80th character, so the rule line is followed by an empty
    // printed line.
    writeHeading([&](const dos::Text& text, dos::Ending ending) { print(program, text, ending); }, "", LOCATE_PATH);

    // Names in 14-column zones; the last row is left open, and the next printed
    // listing completes it. JUMPFILESPRINTER: a failure ends a row of names
    // already begun, then is reported on the printer.
    copyDirectoryNames(program, searchPattern(LOCATE_PATH),
                       {.take =
                            [&](const dos::Text& QLB_NAME) {
                                print(program, "", dos::Ending::NextZone);
                                print(program, QLB_NAME, dos::Ending::None);
                            },
                        .report = [&](const dos::Text& text, dos::Ending ending) { print(program, text, ending); },
                        .removeTemporaryFile = [&] { eraseTemporaryFile(program); }});

    closingPrompt(program);  // LOOPMEAGAINPRINTER2: the user reads the screen first
    endListing(program);
    program.step([&] { console.CloseFile(TemporaryChannel); });
}

}  // namespace tarsen
