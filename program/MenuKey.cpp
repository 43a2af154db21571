/*
 * Each empty poll overwrites OPTION and redraws the clock, so the loop ends with a non-empty key
 * there.
 */
#include "program/MenuKey.h"

namespace tarsen {

dos::Key menuKey(Program& program) {
    dos::Console& console = program.dos;
    do {
        console.Locate(2, 6);
        console.PrintText(console.CurrentTime(), dos::Ending::Newline);
        program.OPTION = console.PollKey();
    } while (program.OPTION.empty());
    return program.OPTION;
}

}  // namespace tarsen
