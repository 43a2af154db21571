#pragma once
// What the user's locale (LC_ALL, LC_CTYPE, LANG) says about characters,
// and the host's local time.

#include <ctime>

namespace dos {

// Whether its character set is UTF-8. The program's own locale stays "C",
// so nothing else changes with the user's settings.
bool userLocaleIsUtf8();

// A moment in the host's local time zone (TZ, else its own zone file).
std::tm localTime(std::time_t seconds);

}  // namespace dos
