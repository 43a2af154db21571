#pragma once
// How a channel opens its file.

namespace dos {

// Replace: output kept until an explicit CloseFile puts it, at once and whole,
// in the named file's place; closing all files, the end of the program or a
// break never do, and the old file stays as it was.
enum class FileMode { Input, Output, Binary, Replace };

}  // namespace dos
