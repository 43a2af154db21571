#pragma once
// The host's directories and files by host path, for the command line: it
// names files as the host spells them, where the full-screen program sees
// DOS drives and 8.3 names (whose directories it finds here too). Failures throw std::system_error with the host's
// errno and the path, as HostFile does; a directory that cannot be opened
// for want of a descriptor, on a thread that gives way, throws
// NoDescriptorFree (HostThreads.h).

#include <string>
#include <string_view>
#include <vector>

namespace dos {

enum class HostEntryKind {
    RegularFile,  // a regular file, or a link to one
    Directory,    // a directory itself, never a link to one
    Other,        // anything else: a link to a directory, a device, a dangling link
};

struct HostEntry {
    std::string name;
    HostEntryKind kind;
};

// The entries of a directory ("." and ".." left out), in no particular order.
// The kinds come from the directory itself where it tells them, so a walk
// costs no call per file.
std::vector<HostEntry> listHostDirectory(const std::string& path);

// What a path names, links followed: RegularFile, Directory or Other.
HostEntryKind hostEntryKind(const std::string& path);
// Whether a path names anything, links followed.
bool hostPathExists(const std::string& path);

// An absolute directory with symbolic links resolved as far as it exists,
// without a separator at its end, so that two paths of one directory compare
// equal; where it cannot be resolved, the path as it stands made normal.
std::string canonicalHostDirectory(const std::string& path);

// Makes the directory and any missing parents; false when it was there.
bool makeHostDirectories(const std::string& path);

// Creates a file holding bytes, unless an entry of that name exists: false
// then, and the entry is left as it was. A file that cannot be written whole
// is removed again.
bool createHostFile(const std::string& path, std::string_view bytes);

}  // namespace dos
