#include "dirlist/ListingSteps.h"
#include "dirlist/ListingTexts.h"
#include "dirlist/Listings.h"

namespace tarsen {

using namespace dirlist;

void LIST_SCREEN(Program& program) {
    dos::Console& console = program.dos;
    beginListing(program);
    const dos::Text LOCATE_PATH = locatePath(program);

    // NOPE: a directory too long for row 3 after the heading words moves to
    // row 4, and the rule line and the listing with it.
    console.ClearScreen();
    console.PrintText("", dos::Ending::Newline);
    console.PrintText("", dos::Ending::Newline);
    console.Locate(3, 15);
    console.PrintText(ScreenHeadingWords, dos::Ending::None);
    console.PrintText(LOCATE_PATH, dos::Ending::Newline);
    console.PrintText(RuleLine, dos::Ending::Newline);

    const dos::Text DIRECTORY = searchPattern(LOCATE_PATH);
    try {
        const ErrorHandler::LocalCatch JUMPFILES(program.errors);
        program.step([&] { console.ListMatchingFiles(DIRECTORY); });
    } catch (const dos::DosError&) {
        // JUMPFILES: below whatever the listing had written already.
        console.PrintText("", dos::Ending::Newline);
        console.PrintText(NoFilesFound, dos::Ending::Newline);
    }

    closingPrompt(program);  // LOOPME, LOOPME2: the user reads the listing first
    endListing(program);
}

}  // namespace tarsen
