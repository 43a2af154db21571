#pragma once
// The directory listing's own texts, exactly as it writes them.

#include <string>

#include "console/machine/Text.h"

namespace tarsen::dirlist {

inline const dos::Text PathPrompt{" Please enter the path to where the .QLB files are located: "};
inline const dos::Text FileNamePrompt{
    " Please enter the name of the file to print to (Default: QLBPROC.LST): "};
inline const dos::Text DefaultFileName{"QLBPROC.LST"};
// An answer of exactly one blank also means the default file name.
inline const dos::Text OneBlank{" "};

// The screen heading is written from column 15; the file and printer heading
// carries those 14 blanks and one more in its text.
inline const dos::Text ScreenHeadingWords{"Quick Library files in directory "};
inline const dos::Text HeadingWords{"               Quick Library files in directory "};
inline const dos::Text RuleLine = " " + std::string(79, '-');

inline const dos::Text PatternSuffix{"\\*.QLB"};
inline const dos::Text NoFilesFound{"No .QLB files Found"};
inline const dos::Text ClosingPrompt{"                       Press Any Key to Continue"};

inline const dos::Text TemporaryFile{"temp.$$$"};
inline const dos::Text EraseTemporaryFile{"erase temp.$$$"};

// Channels of the disk-file and printer listings.
constexpr int OutputChannel = 1;
constexpr int TemporaryChannel = 2;

}  // namespace tarsen::dirlist
