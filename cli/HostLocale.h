#pragma once
// The one thing the command line asks of the user's locale.

#include "cli/ShownText.h"

namespace tarsen::cli {

// UTF-8 when the locale's character set (LC_ALL, LC_CTYPE, LANG) is UTF-8,
// else ASCII. The program's own locale stays "C", so error sentences stay in
// English and nothing else changes with the user's settings.
Encoding localeEncoding();

}  // namespace tarsen::cli
