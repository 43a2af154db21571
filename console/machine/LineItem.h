#pragma once
// The one item that ReadItem takes from a typed line.

#include <optional>

#include "console/machine/Text.h"

namespace dos {

// Leading blanks and tabs are skipped; a quoted item runs to its closing quote
// and only blanks and tabs may follow; an unquoted item runs to the end with
// trailing blanks dropped. Empty result: the line is refused ("Redo from start").
std::optional<Text> parseItem(const Text& line);

}  // namespace dos
