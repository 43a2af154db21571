#pragma once
// Start-up: a look at the directory it starts in, the defaults, then the two
// title screens.

#include <array>

#include "console/machine/Text.h"
#include "host/HostConfig.h"
#include "program/Program.h"
#include "shell/DefaultsFile.h"

namespace tarsen {

// What a directory the program starts in holds: TARSEN.DEF and the six screen
// images, which the program opens from its current directory.
inline const std::array<dos::Text, 7> StartingFiles{
    DefaultsFileName, "cs.ovl", "hdr2.ovl", "main.ovl", "list.ovl", "DEFSET.OVL", "soreg.ovl"};

// Before the terminal is opened: a current directory that holds none of the
// StartingFiles is refused with ConfigurationError, which names it and says
// how to make one ready. With any of them there the program starts, and a file
// still missing is reported where it is opened (it may be on its way).
void refuseAnUnpreparedDirectory(const dos::HostConfig& config);

// The name a start-up image (cs.ovl, hdr2.ovl, main.ovl) is opened by: from
// the OVL.PATH$ directory when that is set, else from the current directory.
dos::Text startUpImage(const Settings& settings, const dos::Text& imageName);

// START1: reads the five settings from TARSEN.DEF.
void START1(Program& program);

// The two title screens, each left by any key; the screen is cleared after.
void showTitleScreens(Program& program);

}  // namespace tarsen
