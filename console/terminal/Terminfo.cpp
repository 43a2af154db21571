/*
 * Looks up the terminal named by TERM in terminfo and turns its entry into the features, key
 * strings and beep sequence of a description. setupterm makes the entry current, capability and
 * flag read from it, and del_curterm releases it once everything has been copied out. Where there
 * is no usable entry, the description's defaults stand. withParameters is separate from this: it
 * fills two numbers into a string capability when the renderer sets a scroll region.
 */
#include "console/terminal/Terminfo.h"

#include <cstdlib>

#include "console/machine/Keys.h"

// Last: term.h defines macros with short common names.
#include <curses.h>
#include <term.h>

namespace dos {

namespace {

// The string capability, without its padding ("$<5>"), or empty.
std::string capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    // tigetstr gives null for an absent capability and -1 for a name that is not a string
    // capability; both count as empty.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = p + 2;
            while (*close != '\0' && *close != '>') ++close;
            // Only a closed padding mark is dropped: ESC[J$<50> becomes ESC[J, while an unclosed
            // $< is copied as it is.
            if (*close == '>') {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

bool flag(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }

}  // namespace

TerminalDescription describeTerminal(int fd, bool utf8) {
    TerminalDescription description;
    description.features.utf8 = utf8;
    int error = 0;
    const char* term = std::getenv("TERM");
    if (term != nullptr) description.type = term;
    // Given an error pointer, setupterm returns on failure instead of ending the program.
    if (term == nullptr || *term == '\0' || setupterm(term, fd, &error) != OK) return description;

    description.cursorAddressing = !capability("cup").empty();
    // Absent (-1), or fewer than the eight ANSI colours: drawn without colours.
    const int colours = tigetnum(const_cast<char*>("colors"));
    description.features.colours = colours >= 8 ? colours : 0;
    description.features.bold = !capability("bold").empty();
    description.features.blink = !capability("blink").empty();
    description.features.cursorLeft = capability("cub1");
    // An absent ed, civis, cnorm or bel keeps its default; an absent cub1 or csr becomes empty,
    // which tells the renderer to do without.
    if (std::string s = capability("ed"); !s.empty()) description.features.clearToEnd = s;
    // Its two parameters are rows: a string that would take a text there
    // (%s, %l) is not one to expand with numbers.
    const std::string csr = capability("csr");
    const bool takesText = csr.find("%s") != std::string::npos || csr.find("%l") != std::string::npos;
    description.features.scrollRegion = takesText ? "" : csr;
    // Either the cursor waits at the last column or the terminal does not wrap at all; in both
    // cases filling the bottom right cell does not scroll.
    description.features.eatsNewline = flag("xenl") || !flag("am");
    if (std::string s = capability("civis"); !s.empty()) description.features.hideCursor = s;
    if (std::string s = capability("cnorm"); !s.empty()) description.features.showCursor = s;
    if (std::string s = capability("bel"); !s.empty()) description.beepSequence = s;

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
        std::string sequence = capability(n.name);
        // Only escape sequences: a terminal's Backspace or Tab is read as it is.
        if (sequence.size() > 1 && sequence[0] == '\x1b')
            description.keys.emplace_back(std::move(sequence), n.key);
    }
    del_curterm(cur_term);
    return description;
}

std::string withParameters(const std::string& capability, int first, int second) {
    // The %i in the default region string adds one to both numbers, so 0 and 23 give ESC[1;24r.
    // The result is in tiparm's own buffer and is copied on return.
    const char* expanded = tiparm(capability.c_str(), first, second);
    return expanded != nullptr ? expanded : "";
}

}  // namespace dos
