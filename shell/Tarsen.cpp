#include "shell/Tarsen.h"

#include "shell/MainMenu.h"
#include "shell/StartUp.h"

namespace tarsen {

int run(Program& program) {
    try {
        START1(program);
        showTitleScreens(program);
        // Every command goes back to START; none returns to the menu loop.
        for (;;) {
            START(program);
            MAINLOOP(program);
        }
    } catch (const dos::ProgramEnd& end) {
        return end.status();
    }
}

}  // namespace tarsen
