#pragma once
// The program's own globals: the console it runs on, its error handler, the
// five settings of TARSEN.DEF and OPTION$, the key last read on a menu. Every
// command is a function of a Program and returns when it goes back to START.

#include <string>
#include <utility>

#include "console/Console.h"
#include "program/ErrorHandler.h"

namespace tarsen {

// The five settings, each exactly as read or typed; every use trims them.
struct Settings {
    std::string DEFPATH_QLB;        // DEFPATH.QLB$: directory of the libraries
    std::string DEFOUT_DEVICE;      // DEFOUT.DEVICE$: "1" printer, "2" disk file, "3" screen
    std::string DEFOUT_FILE_NAME;   // DEFOUT.FILE.NAME$: default output file
    std::string LINEPRNT_NUM;       // LINEPRNT.NUM$: stored, never read
    std::string OVL_PATH;           // OVL.PATH$: directory of the start-up images
};

struct Program {
    explicit Program(dos::Console& console) : dos(console), errors(console) {}

    // Performs one step that can fail, through the error handler.
    template <class Step>
    decltype(auto) step(Step&& s) {
        return errors.attempt(std::forward<Step>(s));
    }

    dos::Console& dos;
    ErrorHandler errors;
    Settings settings;
    std::string OPTION;  // OPTION$
};

}  // namespace tarsen
