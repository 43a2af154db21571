#include "host/HostCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <system_error>

namespace dos {

namespace {
sigset_t onlySigpipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
}

// Blocks SIGPIPE for its life; a SIGPIPE raised meanwhile is taken off again
// before the old mask returns.
class SigpipeHeld {
public:
    SigpipeHeld() {
        sigset_t pending;
        sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        const sigset_t pipe = onlySigpipe();
        pthread_sigmask(SIG_BLOCK, &pipe, &previous_);
    }
    ~SigpipeHeld() {
        sigset_t pending;
        sigpending(&pending);
        if (!wasPending_ && sigismember(&pending, SIGPIPE) == 1) {
            const sigset_t pipe = onlySigpipe();
            const timespec noWait{0, 0};
            sigtimedwait(&pipe, nullptr, &noWait);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeHeld(const SigpipeHeld&) = delete;
    SigpipeHeld& operator=(const SigpipeHeld&) = delete;

private:
    sigset_t previous_{};
    bool wasPending_ = false;
};
}  // namespace

int HostCalls::planned(HostOperation operation) {
    if (const int errnoValue = faults_.check(operation)) {
        errno = errnoValue;
        return -1;
    }
    return 0;
}

int HostCalls::open(const std::string& path, int flags, mode_t mode) {
    if (planned(HostOperation::Open) != 0) return -1;
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t HostCalls::pread(int fd, void* buffer, std::size_t count, off_t offset) {
    if (planned(HostOperation::Read) != 0) return -1;
    ssize_t got;
    do got = ::pread(fd, buffer, count, offset);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t HostCalls::read(int fd, void* buffer, std::size_t count) {
    if (planned(HostOperation::Read) != 0) return -1;
    ssize_t got;
    do got = ::read(fd, buffer, count);
    while (got < 0 && errno == EINTR);
    return got;
}

ssize_t HostCalls::preadAll(int fd, void* buffer, std::size_t count, off_t offset) {
    char* bytes = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = pread(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
        if (got < 0) return -1;
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

ssize_t HostCalls::writeAll(int fd, const void* data, std::size_t count) {
    std::size_t written = 0;
    return writeAll(fd, data, count, written);
}

ssize_t HostCalls::writeAll(int fd, const void* data, std::size_t count, std::size_t& done) {
    const char* bytes = static_cast<const char*>(data);
    done = 0;
    while (done < count) {
        if (planned(HostOperation::Write) != 0) return -1;
        const ssize_t wrote = ::write(fd, bytes + done, count - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (wrote == 0) {
            errno = ENOSPC;
            return -1;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return static_cast<ssize_t>(count);
}

ssize_t HostCalls::writeStream(int fd, const void* data, std::size_t count, std::size_t& written) {
    const SigpipeHeld held;
    return writeAll(fd, data, count, written);
}

int HostCalls::openPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    if (planned(HostOperation::Pipe) != 0) return -1;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    readEnd = UniqueFd(ends[0]);
    writeEnd = UniqueFd(ends[1]);
    return ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK) == -1 ? -1 : 0;
}

int HostCalls::spawn(const std::string& path, const std::vector<std::string>& arguments,
                     const ChildProcess::Options& options, std::optional<ChildProcess>& started) {
    if (planned(HostOperation::Spawn) != 0) return -1;
    try {
        started.emplace(path, arguments, options);
    } catch (const std::system_error& error) {
        errno = error.code().value();
        return -1;
    }
    return 0;
}

int HostCalls::close(int fd) {
    if (planned(HostOperation::Close) != 0) {
        const int planned = errno;
        ::close(fd);  // the descriptor goes whatever close reports
        errno = planned;
        return -1;
    }
    return ::close(fd);
}

int HostCalls::fsync(int fd) {
    if (planned(HostOperation::Sync) != 0) return -1;
    return ::fsync(fd);
}

int HostCalls::ftruncate(int fd, off_t length) {
    if (planned(HostOperation::Truncate) != 0) return -1;
    int result;
    do result = ::ftruncate(fd, length);
    while (result < 0 && errno == EINTR);
    return result;
}

int HostCalls::tryLock(int fd) {
    if (planned(HostOperation::Lock) != 0) return -1;
    int result;
    do result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result < 0 && errno == EINTR);
    return result;
}

int HostCalls::fchown(int fd, uid_t owner, gid_t group) {
    if (planned(HostOperation::Permissions) != 0) return -1;
    return ::fchown(fd, owner, group);
}

int HostCalls::fchmod(int fd, mode_t mode) {
    if (planned(HostOperation::Permissions) != 0) return -1;
    return ::fchmod(fd, mode);
}

int HostCalls::fstat(int fd, struct stat& result) {
    if (planned(HostOperation::Status) != 0) return -1;
    return ::fstat(fd, &result);
}

int HostCalls::stat(const std::string& path, struct stat& result) {
    if (planned(HostOperation::Status) != 0) return -1;
    return ::stat(path.c_str(), &result);
}

int HostCalls::lstat(const std::string& path, struct stat& result) {
    if (planned(HostOperation::Status) != 0) return -1;
    return ::lstat(path.c_str(), &result);
}

int HostCalls::access(const std::string& path, int mode) {
    if (planned(HostOperation::Access) != 0) return -1;
    return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS);
}

int HostCalls::unlink(const std::string& path) {
    if (planned(HostOperation::Delete) != 0) return -1;
    return ::unlink(path.c_str());
}

int HostCalls::rename(const std::string& from, const std::string& to) {
    if (planned(HostOperation::Rename) != 0) return -1;
    return std::rename(from.c_str(), to.c_str());
}

int HostCalls::resolvePath(const std::string& path, std::string& resolved) {
    if (planned(HostOperation::Status) != 0) return -1;
    const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    if (!real) return -1;
    resolved = real.get();
    return 0;
}

int HostCalls::statvfs(const std::string& path, struct statvfs& result) {
    if (planned(HostOperation::FreeSpace) != 0) return -1;
    return ::statvfs(path.c_str(), &result);
}

int HostCalls::readDirectory(const std::string& path, std::vector<std::string>& names) {
    if (planned(HostOperation::ReadDirectory) != 0) return -1;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
    if (!directory) return -1;
    names.clear();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) return errno == 0 ? 0 : -1;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
}

}  // namespace dos
