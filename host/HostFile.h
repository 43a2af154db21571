#pragma once
// A host file open for reading, for the command line: read at any offset on
// demand where the file allows it, which a library's headers and tables
// want; else, a pipe or a terminal, read once from where it stands. Failures
// throw std::system_error with the host's errno and the path, worded for a
// user of the host; an open that finds no descriptor free, on a thread that
// gives way, throws NoDescriptorFree (HostThreads.h).

#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "host/HostCalls.h"
#include "host/UniqueFd.h"

namespace dos {

class HostFile {
public:
    // How the open treats a FIFO: one the user named is waited for until a
    // writer comes, as every reader of a pipe waits; one met in a walk of
    // a tree never holds the walk up.
    enum class Waiting { ForWriter, Never };

    HostFile(HostCalls& host, const std::string& path, Waiting waiting = Waiting::Never);
    // Standard input, its path "-".
    static HostFile standardInput(HostCalls& host);

    // Up to into.size() bytes from the 0-based offset; fewer only where the
    // file ends. Returns how many.
    std::size_t readAt(std::int64_t offset, std::span<char> into);
    // The same in one call: fewer where the host gives fewer, which for a
    // regular file is where it ends.
    std::size_t readOnceAt(std::int64_t offset, std::span<char> into);

    // Whether readAt can work: false for a pipe, a socket or a terminal.
    bool seekable() const;
    // How many bytes a file that is seekable holds.
    std::int64_t size() const;
    // Which file it is, whatever path opened it: its device and inode.
    std::pair<std::uint64_t, std::uint64_t> identity() const;
    // The bytes from where the file stands to its end, or the first most of them.
    std::string readOn(std::size_t most);

    const std::string& path() const { return path_; }

private:
    HostFile(HostCalls& host, UniqueFd fd, std::string path);

    HostCalls& host_;
    std::string path_;
    UniqueFd fd_;
};

}  // namespace dos
