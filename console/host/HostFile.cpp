#include "console/host/HostFile.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

namespace dos {

HostFile::HostFile(HostCalls& host, const std::string& path) : host_(host), path_(path) {
    // No wait for a writer when the path is a FIFO, no terminal taken over by a device.
    const int fd = host_.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), path_);
    fd_ = UniqueFd(fd);
}

std::size_t HostFile::readAt(std::int64_t offset, std::span<char> into) {
    const ssize_t got = host_.preadAll(fd_.get(), into.data(), into.size(), static_cast<off_t>(offset));
    if (got < 0) throw std::system_error(errno, std::generic_category(), path_);
    return static_cast<std::size_t>(got);
}

}  // namespace dos
