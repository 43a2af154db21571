#pragma once
// A host file open for reading, read at any offset on demand: for the command
// line, which speaks host paths and reads a library's headers and tables,
// never a whole file. Failures throw std::system_error with the host's errno
// and the path, worded for a user of the host.

#include <cstdint>
#include <span>
#include <string>

#include "console/host/HostCalls.h"
#include "console/host/UniqueFd.h"

namespace dos {

class HostFile {
public:
    HostFile(HostCalls& host, const std::string& path);

    // Up to into.size() bytes from the 0-based offset; fewer only where the
    // file ends. Returns how many.
    std::size_t readAt(std::int64_t offset, std::span<char> into);

    const std::string& path() const { return path_; }

private:
    HostCalls& host_;
    std::string path_;
    UniqueFd fd_;
};

}  // namespace dos
