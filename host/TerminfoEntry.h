#pragma once
// A terminal type's terminfo entry (the ncurses package's libtinfo), read for
// the terminal open on a descriptor: its capabilities by their terminfo
// names. One entry at a time, as terminfo keeps the current one.

#include <string>

namespace dos {

// The terminal's type, as $TERM names it; empty when it is unset.
std::string terminalType();

class TerminfoEntry {
public:
    // Loaded when terminfo knows the type.
    TerminfoEntry(const std::string& type, int fd);
    ~TerminfoEntry();
    TerminfoEntry(const TerminfoEntry&) = delete;
    TerminfoEntry& operator=(const TerminfoEntry&) = delete;

    bool loaded() const { return loaded_; }

    // A string capability without its padding ("$<5>"); empty when absent.
    std::string text(const char* name) const;
    // A number capability; -1 when absent.
    int number(const char* name) const;
    bool flag(const char* name) const;

private:
    bool loaded_ = false;
};

// A string capability that takes two numbers (as csr does) with them put in;
// empty when terminfo cannot expand it.
std::string withParameters(const std::string& capability, int first, int second);

}  // namespace dos
