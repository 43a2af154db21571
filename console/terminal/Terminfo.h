#pragma once
// What the terminal's terminfo entry (the ncurses package's libtinfo) says
// about it: colours, cursor and bell strings, the key strings it sends. A
// terminal that terminfo does not know is treated as ANSI/xterm; one whose
// entry has no cursor addressing (TERM=dumb) cannot show the screen.

#include <string>
#include <vector>

#include "console/terminal/InputDecoder.h"
#include "console/terminal/TerminalRenderer.h"
#include "host/TerminfoEntry.h"

namespace dos {

struct TerminalDescription {
    std::string type;  // $TERM
    bool cursorAddressing = true;
    TerminalFeatures features;
    std::vector<InputDecoder::KeyString> keys;
    std::string beepSequence = "\a";
};

// Reads the entry of $TERM for the terminal open on fd.
TerminalDescription describeTerminal(int fd, bool utf8);

}  // namespace dos
