#include "host/HostFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "host/HostThreads.h"

namespace dos {

namespace {

[[noreturn]] void fail(const std::string& path) { throw std::system_error(errno, std::generic_category(), path); }

// An open that failed: a thread that gives way does so when no descriptor was free.
[[noreturn]] void failToOpen(const std::string& path) {
    const int error = errno;
    giveWayWhenNoDescriptor(error);
    throw std::system_error(error, std::generic_category(), path);
}

}  // namespace

HostFile::HostFile(HostCalls& host, const std::string& path, Waiting waiting) : host_(host), path_(path) {
    // No terminal taken over by a device; no wait for a FIFO's writer unless asked.
    const int fd = host_.open(path, O_RDONLY | O_NOCTTY | (waiting == Waiting::Never ? O_NONBLOCK : 0));
    if (fd < 0) failToOpen(path_);
    fd_ = UniqueFd(fd);
}

HostFile::HostFile(HostCalls& host, UniqueFd fd, std::string path)
    : host_(host), path_(std::move(path)), fd_(std::move(fd)) {}

HostFile HostFile::standardInput(HostCalls& host) {
    // A descriptor of its own, so that standard input stays open after it.
    UniqueFd fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!fd) failToOpen("-");
    return HostFile(host, std::move(fd), "-");
}

std::size_t HostFile::readAt(std::int64_t offset, std::span<char> into) {
    const ssize_t got = host_.preadAll(fd_.get(), into.data(), into.size(), static_cast<off_t>(offset));
    if (got < 0) fail(path_);
    return static_cast<std::size_t>(got);
}

std::size_t HostFile::readOnceAt(std::int64_t offset, std::span<char> into) {
    const ssize_t got = host_.pread(fd_.get(), into.data(), into.size(), static_cast<off_t>(offset));
    if (got < 0) fail(path_);
    return static_cast<std::size_t>(got);
}

bool HostFile::seekable() const { return ::lseek(fd_.get(), 0, SEEK_CUR) >= 0 || errno != ESPIPE; }

std::int64_t HostFile::size() const {
    struct stat status {};
    if (host_.fstat(fd_.get(), status) != 0) fail(path_);
    return status.st_size;
}

std::pair<std::uint64_t, std::uint64_t> HostFile::identity() const {
    struct stat status {};
    if (host_.fstat(fd_.get(), status) != 0) fail(path_);
    return {status.st_dev, status.st_ino};
}

std::string HostFile::readOn(std::size_t most) {
    constexpr std::size_t PieceSize = 64 * 1024;
    std::string bytes;
    while (bytes.size() < most) {
        const std::size_t held = bytes.size();
        bytes.resize(held + std::min(PieceSize, most - held));
        const ssize_t got = host_.read(fd_.get(), bytes.data() + held, bytes.size() - held);
        if (got < 0) fail(path_);
        bytes.resize(held + static_cast<std::size_t>(got));
        if (got == 0) break;
    }
    return bytes;
}

}  // namespace dos
