#pragma once
// What the shells' completions ask the program, as git's ask git: the
// words that complete a path typed into an archive. Called as `tarsen
// __complete WORD`, a command left out of the usage and the table.

#include <string>
#include <string_view>

#include "cli/report/Output.h"

namespace tarsen::cli {

inline constexpr std::string_view CompleteCommand = "__complete";

// Where typed is ARCHIVE:MEMBER (nested as deep as wanted, OUTER.ZIP:
// INNER.ZIP:LIBS/G), the members that may follow ARCHIVE: in the folder
// MEMBER is typed in, by their names: the libraries, the nested archives
// and the folders holding either ("LIBS/"), whose paths start with MEMBER
// but for the letter case of a to z, a leading "./" or "/" dropped from
// both. Each is written whole, a line each, in byte order: ARCHIVE as
// typed, ':', the lead MEMBER was typed with, then the member's path as the
// archive stores it but for its own lead; a folder's ends in '/'. Only the
// archive's directory is read, and nothing is said of what cannot be. The
// status is ExitSuccess where typed leads into an archive, whatever the
// words, and ExitNothingFound where it leads into none (the shell then
// completes it as a file).
int completeWord(std::string_view typed, Output& output);

}  // namespace tarsen::cli
