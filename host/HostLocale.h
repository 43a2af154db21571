#pragma once
// What the user's locale (LC_ALL, LC_CTYPE, LANG) says about characters.

namespace dos {

// Whether its character set is UTF-8. The program's own locale stays "C",
// so nothing else changes with the user's settings.
bool userLocaleIsUtf8();

}  // namespace dos
