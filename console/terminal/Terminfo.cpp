#include "console/terminal/Terminfo.h"

#include "console/machine/Keys.h"
#include "host/TerminfoEntry.h"

namespace dos {

TerminalDescription describeTerminal(int fd, bool utf8) {
    TerminalDescription description;
    description.features.utf8 = utf8;
    description.type = terminalType();
    if (description.type.empty()) return description;
    const TerminfoEntry entry(description.type, fd);
    if (!entry.loaded()) return description;

    description.cursorAddressing = !entry.text("cup").empty();
    // Absent (-1), or fewer than the eight ANSI colours: drawn without colours.
    const int colours = entry.number("colors");
    description.features.colours = colours >= 8 ? colours : 0;
    description.features.bold = !entry.text("bold").empty();
    description.features.blink = !entry.text("blink").empty();
    description.features.cursorLeft = entry.text("cub1");
    if (std::string s = entry.text("ed"); !s.empty()) description.features.clearToEnd = s;
    // Its two parameters are rows: a string that would take a text there
    // (%s, %l) is not one to expand with numbers.
    const std::string csr = entry.text("csr");
    const bool takesText = csr.find("%s") != std::string::npos || csr.find("%l") != std::string::npos;
    description.features.scrollRegion = takesText ? "" : csr;
    description.features.eatsNewline = entry.flag("xenl") || !entry.flag("am");
    if (std::string s = entry.text("civis"); !s.empty()) description.features.hideCursor = s;
    if (std::string s = entry.text("cnorm"); !s.empty()) description.features.showCursor = s;
    if (std::string s = entry.text("bel"); !s.empty()) description.beepSequence = s;

    struct Named {
        const char* name;
        Key key;
    };
    const Named named[] = {
        {"kf1", keys::function(1)},   {"kf2", keys::function(2)},   {"kf3", keys::function(3)},
        {"kf4", keys::function(4)},   {"kf5", keys::function(5)},   {"kf6", keys::function(6)},
        {"kf7", keys::function(7)},   {"kf8", keys::function(8)},   {"kf9", keys::function(9)},
        {"kf10", keys::function(10)}, {"kf11", keys::function(11)}, {"kf12", keys::function(12)},
        {"khome", keys::Home},        {"kend", keys::End},          {"kich1", keys::Insert},
        {"kdch1", keys::Delete},      {"kpp", keys::PageUp},        {"knp", keys::PageDown},
        {"kcuu1", keys::Up},          {"kcud1", keys::Down},        {"kcub1", keys::Left},
        {"kcuf1", keys::Right},       {"kcbt", keys::extended(15)},
    };
    for (const Named& n : named) {
        std::string sequence = entry.text(n.name);
        // Only escape sequences: a terminal's Backspace or Tab is read as it is.
        if (sequence.size() > 1 && sequence[0] == '\x1b')
            description.keys.emplace_back(std::move(sequence), n.key);
    }
    return description;
}

}  // namespace dos
