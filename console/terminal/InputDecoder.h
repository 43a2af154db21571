#pragma once
// Turns the bytes a terminal sends into DOS key codes. Pure: the same bytes
// and the same idle time always give the same keys.
//
// Known are the sequences of xterm, VTE terminals, rxvt and PuTTY, the Linux
// console, tmux and screen, and the key strings terminfo gives. A sequence
// that is not known, or a combination that has no DOS code, is dropped whole:
// it never turns into Esc and letters. Alt arrives as ESC followed at once by
// the key; ESC alone becomes Esc once EscapeWait has passed without more.

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/machine/Backend.h"

namespace dos {

class InputDecoder {
public:
    static constexpr std::chrono::milliseconds EscapeWait{25};

    // A key string of the terminal (from terminfo) and the DOS key it stands for.
    using KeyString = std::pair<std::string, Key>;

    // utf8: typed characters arrive as UTF-8, else as Latin-1 bytes.
    explicit InputDecoder(bool utf8 = true, std::vector<KeyString> terminalKeys = {});

    struct Result {
        std::vector<Key> keys;
        // The start of a sequence that may still go on: hand it in again,
        // with the bytes that follow.
        std::string rest;
    };

    // sinceLastByte: how long ago the last of these bytes arrived.
    Result decode(std::string_view bytes, std::chrono::milliseconds sinceLastByte) const;

    // One key's worth of bytes, while decoding.
    struct Step;

private:
    Step next(std::string_view bytes, bool timedOut) const;
    Step escape(std::string_view bytes, bool timedOut) const;
    Step character(std::string_view bytes, bool timedOut) const;

    bool utf8_;
    std::vector<KeyString> terminalKeys_;  // longest first
};

}  // namespace dos
