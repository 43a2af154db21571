#include "host/HostCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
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

int openFlags(const OpenMode& mode) {
    int flags = O_CLOEXEC;
    switch (mode.access) {
    case OpenMode::Access::Read:
        flags |= O_RDONLY | O_NOCTTY;
        break;
    case OpenMode::Access::Write:
        flags |= O_WRONLY | O_NOCTTY;
        break;
    case OpenMode::Access::Directory:
        return flags | O_RDONLY | O_DIRECTORY;
    }
    if (mode.create) flags |= O_CREAT;
    if (mode.exclusive) flags |= O_EXCL;
    if (mode.truncate) flags |= O_TRUNC;
    if (mode.append) flags |= O_APPEND;
    if (!mode.followLink) flags |= O_NOFOLLOW;
    if (!mode.wait) flags |= O_NONBLOCK;
    return flags;
}

FileStatus statusFrom(const struct stat& status) {
    FileStatus result;
    result.type = S_ISREG(status.st_mode)   ? FileStatus::Type::Regular
                  : S_ISDIR(status.st_mode) ? FileStatus::Type::Directory
                  : S_ISLNK(status.st_mode) ? FileStatus::Type::Link
                                            : FileStatus::Type::Other;
    result.size = status.st_size;
    result.modified = status.st_mtime;
    result.device = status.st_dev;
    result.inode = status.st_ino;
    result.links = status.st_nlink;
    result.permissions = status.st_mode & 07777;
    result.owner = status.st_uid;
    result.group = status.st_gid;
    return result;
}

// What one of the stat calls found, unless the plan failed it first.
template <class StatCall>
int filledStatus(int planned, StatCall call, FileStatus& result) {
    if (planned != 0) return planned;
    struct stat status {};
    if (call(status) != 0) return errno;
    result = statusFrom(status);
    return 0;
}

// 0 when the call went well, else its errno.
int outcome(int result) { return result == 0 ? 0 : errno; }
}  // namespace

int HostCalls::open(const std::string& path, const OpenMode& mode, UniqueFd& opened) {
    if (const int error = planned(HostOperation::Open)) return error;
    const int flags = openFlags(mode);
    int fd;
    do fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode.permissions));
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
    opened = UniqueFd(fd);
    return 0;
}

int HostCalls::readAt(int fd, std::span<char> into, std::int64_t offset, std::size_t& got) {
    got = 0;
    if (const int error = planned(HostOperation::Read)) return error;
    ssize_t read;
    do read = ::pread(fd, into.data(), into.size(), static_cast<off_t>(offset));
    while (read < 0 && errno == EINTR);
    if (read < 0) return errno;
    got = static_cast<std::size_t>(read);
    return 0;
}

int HostCalls::read(int fd, std::span<char> into, std::size_t& got) {
    got = 0;
    if (const int error = planned(HostOperation::Read)) return error;
    ssize_t read;
    do read = ::read(fd, into.data(), into.size());
    while (read < 0 && errno == EINTR);
    if (read < 0) return errno;
    got = static_cast<std::size_t>(read);
    return 0;
}

int HostCalls::readAllAt(int fd, std::span<char> into, std::int64_t offset, std::size_t& got) {
    got = 0;
    while (got < into.size()) {
        std::size_t piece = 0;
        if (const int error = readAt(fd, into.subspan(got), offset + static_cast<std::int64_t>(got), piece)) {
            got = 0;
            return error;
        }
        if (piece == 0) break;
        got += piece;
    }
    return 0;
}

int HostCalls::writeAll(int fd, std::string_view data) {
    std::size_t written = 0;
    return writeAll(fd, data, written);
}

int HostCalls::writeAll(int fd, std::string_view data, std::size_t& done) {
    done = 0;
    while (done < data.size()) {
        if (const int error = planned(HostOperation::Write)) return error;
        const ssize_t wrote = ::write(fd, data.data() + done, data.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (wrote == 0) return ENOSPC;
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

int HostCalls::writeStream(int fd, std::string_view data, std::size_t& written) {
    const SigpipeHeld held;
    return writeAll(fd, data, written);
}

int HostCalls::awaitRoom(int fd, std::chrono::milliseconds within, bool& ready) {
    pollfd waiting{fd, POLLOUT, 0};
    const int result = ::poll(&waiting, 1, static_cast<int>(within.count()));
    ready = result > 0;
    return result < 0 && errno != EINTR ? errno : 0;
}

int HostCalls::openPipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    if (const int error = planned(HostOperation::Pipe)) return error;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return errno;
    readEnd = UniqueFd(ends[0]);
    writeEnd = UniqueFd(ends[1]);
    return ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK) == -1 ? errno : 0;
}

int HostCalls::spawn(const std::string& path, const std::vector<std::string>& arguments,
                     const ChildProcess::Options& options, std::optional<ChildProcess>& started) {
    if (const int error = planned(HostOperation::Spawn)) return error;
    try {
        started.emplace(path, arguments, options);
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

int HostCalls::close(UniqueFd& file) {
    const int fd = file.release();
    if (const int error = planned(HostOperation::Close)) {
        ::close(fd);  // the descriptor goes whatever close reports
        return error;
    }
    return outcome(::close(fd));
}

int HostCalls::sync(int fd) {
    if (const int error = planned(HostOperation::Sync)) return error;
    return outcome(::fsync(fd));
}

int HostCalls::truncate(int fd, std::int64_t length) {
    if (const int error = planned(HostOperation::Truncate)) return error;
    int result;
    do result = ::ftruncate(fd, static_cast<off_t>(length));
    while (result < 0 && errno == EINTR);
    return outcome(result);
}

int HostCalls::tryLock(int fd) {
    if (const int error = planned(HostOperation::Lock)) return error;
    int result;
    do result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result < 0 && errno == EINTR);
    return outcome(result);
}

int HostCalls::changeOwner(int fd, std::optional<unsigned> owner, unsigned group) {
    if (const int error = planned(HostOperation::Permissions)) return error;
    return outcome(::fchown(fd, owner ? static_cast<uid_t>(*owner) : static_cast<uid_t>(-1), static_cast<gid_t>(group)));
}

int HostCalls::changePermissions(int fd, unsigned permissions) {
    if (const int error = planned(HostOperation::Permissions)) return error;
    return outcome(::fchmod(fd, static_cast<mode_t>(permissions)));
}

int HostCalls::status(int fd, FileStatus& result) {
    return filledStatus(planned(HostOperation::Status), [&](struct stat& status) { return ::fstat(fd, &status); },
                        result);
}

int HostCalls::status(const std::string& path, FileStatus& result) {
    return filledStatus(planned(HostOperation::Status),
                        [&](struct stat& status) { return ::stat(path.c_str(), &status); }, result);
}

int HostCalls::linkStatus(const std::string& path, FileStatus& result) {
    return filledStatus(planned(HostOperation::Status),
                        [&](struct stat& status) { return ::lstat(path.c_str(), &status); }, result);
}

int HostCalls::mayWrite(const std::string& path) {
    if (const int error = planned(HostOperation::Access)) return error;
    return outcome(::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS));
}

int HostCalls::mayChangeEntries(const std::string& directory) {
    if (const int error = planned(HostOperation::Access)) return error;
    return outcome(::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS));
}

int HostCalls::remove(const std::string& path) {
    if (const int error = planned(HostOperation::Delete)) return error;
    return outcome(::unlink(path.c_str()));
}

int HostCalls::rename(const std::string& from, const std::string& to) {
    if (const int error = planned(HostOperation::Rename)) return error;
    return outcome(std::rename(from.c_str(), to.c_str()));
}

int HostCalls::resolvePath(const std::string& path, std::string& resolved) {
    if (const int error = planned(HostOperation::Status)) return error;
    const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
    if (!real) return errno;
    resolved = real.get();
    return 0;
}

int HostCalls::freeSpace(const std::string& path, std::uint64_t& bytes) {
    if (const int error = planned(HostOperation::FreeSpace)) return error;
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0) return errno;
    bytes = static_cast<std::uint64_t>(status.f_bavail) * status.f_frsize;
    return 0;
}

int HostCalls::readDirectory(const std::string& path, std::vector<std::string>& names) {
    if (const int error = planned(HostOperation::ReadDirectory)) return error;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(path.c_str()), ::closedir);
    if (!directory) return errno;
    names.clear();
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) return errno;
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
}

}  // namespace dos
