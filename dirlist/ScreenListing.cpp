#include "dirlist/ListingSteps.h"
#include "dirlist/ListingTexts.h"
#include "dirlist/Listings.h"

namespace tarsen {

using namespace dirlist;

void LIST_SCREEN(Program& program) {
    dos::Console& dos = program.dos;
    beginListing(program);
    const dos::Text LOCATE_PATH = locatePath(program);

    // NOPE: a directory too long for row 3 after the heading words moves to
    // row 4, and the rule line and the listing with it.
    dos.ClearScreen();
    dos.PrintText("", dos::Ending::Newline);
    dos.PrintText("", dos::Ending::Newline);
    dos.Locate(3, 15);
    dos.PrintText(ScreenHeadingWords, dos::Ending::None);
    dos.PrintText(LOCATE_PATH, dos::Ending::Newline);
    dos.PrintText(RuleLine, dos::Ending::Newline);

    const dos::Text DIRECTORY = searchPattern(LOCATE_PATH);
    try {
        const ErrorHandler::LocalCatch JUMPFILES(program.errors);
        program.step([&] { dos.ListMatchingFiles(DIRECTORY); });
    } catch (const dos::DosError&) {
        // JUMPFILES: below whatever the listing had written already.
        dos.PrintText("", dos::Ending::Newline);
        dos.PrintText(NoFilesFound, dos::Ending::Newline);
    }

    closingPrompt(program);  // LOOPME, LOOPME2
    endListing(program);
}

}  // namespace tarsen
