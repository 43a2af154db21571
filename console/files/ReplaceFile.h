#pragma once
// A file's content replaced at once and whole, as the close of a Replace
// channel does it: the new content goes into a new file beside the named one,
// made to last and then renamed over it, the directory synced after; the new
// file keeps the named one's mode, owner and group where the host allows.
// Where the directory takes no new entry (or no rename over the named file),
// the named file is rewritten in place instead, holding at every moment its
// old content, or the new followed by blank lines. Nothing of the new file exists
// before the commit, and a failure leaves none; what a run killed in the
// middle of a commit left is removed by a later start.

#include <optional>
#include <string>
#include <string_view>

#include "host/HostCalls.h"

namespace dos {

class ReplaceFile {
public:
    // The replacement of the file at path, with its status when it exists.
    // What Output could not write is refused now (DosError), before any
    // content is given; nothing is created.
    ReplaceFile(HostCalls& host, std::string path, const std::optional<FileStatus>& existing);

    const std::string& path() const { return path_; }

    // Puts content in the file's place. A failure throws DosError and leaves
    // no new file behind, so that the commit can be tried again.
    void commit(HostCalls& host, std::string_view content) const;

private:
    // What the new file keeps of the one it replaces.
    struct Original {
        unsigned permissions;
        unsigned owner;
        unsigned group;
    };

    void keepOriginal(HostCalls& host, int newFile) const;
    void rewriteInPlace(HostCalls& host, std::string_view content) const;

    std::string path_;
    std::optional<Original> original_;  // none when the file is new
};

// Where a Replace of path puts the new file: where a link's file is, the link
// itself left as it is.
std::string replacedPath(HostCalls& host, const std::string& path);

// Removes from directory what killed runs left of the new files they were
// committing: only regular files, once a minute old, whose lock no commit
// still holds.
void removeStaleReplacements(HostCalls& host, const std::string& directory);

}  // namespace dos
