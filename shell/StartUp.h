#pragma once
// Start-up: the defaults, then the two title screens.

#include "console/machine/Text.h"
#include "program/Program.h"

namespace tarsen {

// The name a start-up image (cs.ovl, hdr2.ovl, main.ovl) is opened by: from
// the OVL.PATH$ directory when that is set, else from the current directory.
dos::Text startUpImage(const Settings& settings, const dos::Text& imageName);

// START1: reads the five settings from TARSEN.DEF.
void START1(Program& program);

// The two title screens, each left by any key; the screen is cleared after.
void showTitleScreens(Program& program);

}  // namespace tarsen
