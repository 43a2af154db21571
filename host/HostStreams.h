#pragma once
// Standard output and standard error as the command line writes them: C
// streams whose failure comes back as the host's error number.

#include <cstdio>
#include <string>
#include <string_view>

namespace dos {

// Writes all of bytes to stream; 0, or the host's error number.
int writeToStream(std::FILE* stream, std::string_view bytes);
// Sends on what stream holds; 0, or the host's error number.
int flushStream(std::FILE* stream);
// The host's sentence for one of its error numbers.
std::string hostErrorSentence(int error);

}  // namespace dos
