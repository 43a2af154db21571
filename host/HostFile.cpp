#include "host/HostFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "host/HostThreads.h"

namespace dos {

namespace {

[[noreturn]] void fail(int error, const std::string& path) {
    throw std::system_error(error, std::generic_category(), path);
}

// An open that failed: a thread that gives way does so when no descriptor was free.
[[noreturn]] void failToOpen(int error, const std::string& path) {
    giveWayWhenNoDescriptor(error);
    fail(error, path);
}

}  // namespace

HostFile::HostFile(HostCalls& host, const std::string& path, Waiting waiting) : host_(host), path_(path) {
    // No terminal taken over by a device; no wait for a FIFO's writer unless asked.
    if (const int error = host_.open(path, OpenMode{.wait = waiting == Waiting::ForWriter}, fd_))
        failToOpen(error, path_);
}

HostFile::HostFile(HostCalls& host, UniqueFd fd, std::string path)
    : host_(host), path_(std::move(path)), fd_(std::move(fd)) {}

HostFile HostFile::standardInput(HostCalls& host) {
    // A descriptor of its own, so that standard input stays open after it.
    UniqueFd fd(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    if (!fd) failToOpen(errno, "-");
    return HostFile(host, std::move(fd), "-");
}

std::size_t HostFile::readAt(std::int64_t offset, std::span<char> into) {
    std::size_t got = 0;
    if (const int error = host_.readAllAt(fd_.get(), into, offset, got)) fail(error, path_);
    return got;
}

std::size_t HostFile::readOnceAt(std::int64_t offset, std::span<char> into) {
    std::size_t got = 0;
    if (const int error = host_.readAt(fd_.get(), into, offset, got)) fail(error, path_);
    return got;
}

bool HostFile::seekable() const { return ::lseek(fd_.get(), 0, SEEK_CUR) >= 0 || errno != ESPIPE; }

std::int64_t HostFile::size() const {
    FileStatus status;
    if (const int error = host_.status(fd_.get(), status)) fail(error, path_);
    return status.size;
}

std::pair<std::uint64_t, std::uint64_t> HostFile::identity() const {
    FileStatus status;
    if (const int error = host_.status(fd_.get(), status)) fail(error, path_);
    return {status.device, status.inode};
}

std::string HostFile::readOn(std::size_t most) {
    constexpr std::size_t PieceSize = 64 * 1024;
    std::string bytes;
    while (bytes.size() < most) {
        const std::size_t held = bytes.size();
        bytes.resize(held + std::min(PieceSize, most - held));
        std::size_t got = 0;
        if (const int error = host_.read(fd_.get(), std::span<char>(bytes).subspan(held), got)) fail(error, path_);
        bytes.resize(held + got);
        if (got == 0) break;
    }
    return bytes;
}

}  // namespace dos
