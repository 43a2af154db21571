#include "shell/StartUp.h"

#include "program/TextRules.h"
#include "shell/DefaultsFile.h"

namespace tarsen {

dos::Text startUpImage(const Settings& settings, const dos::Text& imageName) {
    const std::string directory = trimmed(settings.OVL_PATH);
    if (directory.empty()) return imageName;
    return directory + "\\" + imageName;
}

void refuseAnUnpreparedDirectory(const dos::HostConfig& config) {
    if (dos::currentDirectoryHoldsAnyOf(config, StartingFiles)) return;
    throw dos::ConfigurationError(config.currentDirectory +
                                  " holds no TARSEN.DEF or screen images; run \"tarsen init\" there first, or "
                                  "start tarsen in a directory made by it");
}

void START1(Program& program) { readDefaults(program); }

namespace {
// The name is worked out afresh on every attempt, from the settings as they
// are then.
void showTitle(Program& program, const dos::Text& imageName) {
    program.dos.ClearScreen();
    program.step([&] { program.dos.ShowScreenImage(startUpImage(program.settings, imageName)); });
    program.dos.WaitForKey();
}
}  // namespace

void showTitleScreens(Program& program) {
    // CSLOOP and CSLOOP2, each waiting for a key.
    showTitle(program, "cs.ovl");
    showTitle(program, "hdr2.ovl");
    program.dos.ClearScreen();
}

}  // namespace tarsen
