#include "dirlist/ListingSteps.h"
#include "dirlist/ListingTexts.h"
#include "dirlist/Listings.h"

namespace tarsen {

using namespace dirlist;

namespace {

void writeToFile(Program& program, const dos::Text& text, dos::Ending ending) {
    program.step([&] { program.dos.WriteFileText(OutputChannel, text, ending); });
}

// LOOPMEAGAIN: a temporary file that was never written is no failure here.
// Nor is one that channel 1 holds: the user named "temp.$$$" as the output
// file, which stays; retrying could never succeed while this listing holds it.
void deleteTemporaryFile(Program& program) {
    program.step([&] { program.dos.CloseFile(TemporaryChannel); });
    program.step([&] {
        try {
            program.dos.DeleteFile(TemporaryFile);
        } catch (const dos::DosError& failure) {
            if (failure.errorNumber() != dos::ErrorNumber::FileNotFound &&
                failure.errorNumber() != dos::ErrorNumber::FileAlreadyOpen)
                throw;
        }
    });
}

}  // namespace

void LIST_DISK_FILE(Program& program) {
    dos::Console& console = program.dos;
    beginListing(program);
    // FILE.NAME$, then (NOPE2) the directory; an empty or one-blank answer
    // means the default file name.
    dos::Text FILE_NAME = presetOrAsk(program, program.settings.DEFOUT_FILE_NAME, FileNamePrompt);
    const dos::Text LOCATE_PATH = locatePath(program);
    if (FILE_NAME.empty() || FILE_NAME == OneBlank) FILE_NAME = DefaultFileName;

    // NOPE3: the output file, 80 columns wide, and the heading, whose blank
    // lines hold one blank each.
    program.step([&] { console.OpenFile(FILE_NAME, OutputChannel, dos::FileMode::Output); });
    program.step([&] { console.SetFileWidth(OutputChannel, 80); });
    writeHeading([&](const dos::Text& text, dos::Ending ending) { writeToFile(program, text, ending); }, OneBlank,
                 LOCATE_PATH);

    // JUMPFILES2: a failure is reported on the screen, not in the file.
    copyDirectoryNames(
        program, searchPattern(LOCATE_PATH),
        {.take = [&](const dos::Text& QLB_NAME) { writeToFile(program, QLB_NAME, dos::Ending::Newline); },
         .report = [&](const dos::Text& text, dos::Ending ending) { console.PrintText(text, ending); },
         .removeTemporaryFile = [&] { deleteTemporaryFile(program); }});

    closingPrompt(program);  // LOOPMEAGAIN2: the user reads the screen first
    endListing(program);
    program.step([&] { console.CloseFile(OutputChannel); });
    program.step([&] { console.CloseFile(TemporaryChannel); });
}

}  // namespace tarsen
