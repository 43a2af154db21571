#include "host/TerminfoEntry.h"

#include <cstdlib>

// Last: term.h defines macros with short common names.
#include <curses.h>
#include <term.h>

namespace dos {

std::string terminalType() {
    const char* type = std::getenv("TERM");
    return type != nullptr ? type : "";
}

TerminfoEntry::TerminfoEntry(const std::string& type, int fd) {
    int error = 0;
    loaded_ = setupterm(type.c_str(), fd, &error) == OK;
}

TerminfoEntry::~TerminfoEntry() {
    if (loaded_) del_curterm(cur_term);
}

std::string TerminfoEntry::text(const char* name) const {
    const char* value = tigetstr(const_cast<char*>(name));
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    std::string out;
    for (const char* p = value; *p != '\0'; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = p + 2;
            while (*close != '\0' && *close != '>') ++close;
            if (*close == '>') {
                p = close;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

int TerminfoEntry::number(const char* name) const { return tigetnum(const_cast<char*>(name)); }

bool TerminfoEntry::flag(const char* name) const { return tigetflag(const_cast<char*>(name)) > 0; }

std::string withParameters(const std::string& capability, int first, int second) {
    const char* expanded = tiparm(capability.c_str(), first, second);
    return expanded != nullptr ? expanded : "";
}

}  // namespace dos
