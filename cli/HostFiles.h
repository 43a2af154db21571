#pragma once
// The command line's own access to the host's files and directories, by host
// path. The full-screen program reaches the host only through console/,
// which shows it as DOS drives and 8.3 names; the command line for scripts
// names files as the host spells them, so it asks the host directly, here and
// in the reader's host byte source, and nowhere else.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarsen::cli {

// A host call that failed; what() is the host's sentence for its errno
// ("No such file or directory").
class HostError : public std::runtime_error {
public:
    explicit HostError(int errnoValue);
};

enum class EntryKind {
    RegularFile,  // a regular file, or a link to one
    Directory,    // a directory itself, never a link to one
    Other,        // anything else: a link to a directory, a device, a dangling link
};

struct DirectoryEntry {
    std::string name;
    EntryKind kind;
};

// The entries of a directory ("." and ".." left out), in no particular order.
std::vector<DirectoryEntry> readDirectory(const std::string& path);

// What a path names, links followed: RegularFile, Directory or Other.
EntryKind kindOf(const std::string& path);

// Makes the directory and any missing parents; false when it was there.
bool makeDirectories(const std::string& path);

// Creates a file holding bytes, unless an entry of that name exists: false
// then, and the entry is left as it was. A file that cannot be written whole
// is removed again.
bool createNewFile(const std::string& path, std::string_view bytes);

}  // namespace tarsen::cli
