#pragma once
// The host calls of the file side and the printer, each asking the fault plan
// first. Every call returns what the POSIX call returns: -1 with errno set on
// failure.

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "host/FaultInjection.h"
#include "host/HostProcess.h"
#include "host/UniqueFd.h"

namespace dos {

class HostCalls {
public:
    explicit HostCalls(FaultPlan& faults) : faults_(faults) {}

    int open(const std::string& path, int flags, mode_t mode = 0666);
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset);
    // Reads on from where the file stands.
    ssize_t read(int fd, void* buffer, std::size_t count);
    // Reads until count bytes are read or the file ends; returns how many or -1.
    ssize_t preadAll(int fd, void* buffer, std::size_t count, off_t offset);
    // Writes all of it unless a call fails; returns count or -1.
    ssize_t writeAll(int fd, const void* data, std::size_t count);
    // The same; written tells how much the host took, also when it failed.
    ssize_t writeAll(int fd, const void* data, std::size_t count, std::size_t& written);
    // As writeAll, into a stream that its reader may have left (a pipe, a
    // FIFO): SIGPIPE is held meanwhile, so that a reader gone is EPIPE
    // instead of the end of the program.
    ssize_t writeStream(int fd, const void* data, std::size_t count, std::size_t& written);
    // A pipe, both ends closed on exec as every descriptor opened here; its
    // write end does not block (a full pipe is EAGAIN).
    int openPipe(UniqueFd& readEnd, UniqueFd& writeEnd);
    // Starts the program as ChildProcess does, into started.
    int spawn(const std::string& path, const std::vector<std::string>& arguments,
              const ChildProcess::Options& options, std::optional<ChildProcess>& started);
    int close(int fd);
    int fsync(int fd);
    int ftruncate(int fd, off_t length);
    // An exclusive advisory lock on the open file, without waiting: -1 with
    // EWOULDBLOCK while another open of the file holds one.
    int tryLock(int fd);
    int fchown(int fd, uid_t owner, gid_t group);
    int fchmod(int fd, mode_t mode);
    int fstat(int fd, struct stat& result);
    int stat(const std::string& path, struct stat& result);
    int lstat(const std::string& path, struct stat& result);
    int access(const std::string& path, int mode);
    int unlink(const std::string& path);
    int rename(const std::string& from, const std::string& to);
    // The absolute path with every link, "." and ".." resolved, as realpath
    // gives it.
    int resolvePath(const std::string& path, std::string& resolved);
    int statvfs(const std::string& path, struct statvfs& result);
    // The names a directory holds, without "." and ".."; -1 with errno on failure.
    int readDirectory(const std::string& path, std::vector<std::string>& names);

private:
    // 0 to go ahead, else -1 with errno set from the plan.
    int planned(HostOperation operation);

    FaultPlan& faults_;
};

}  // namespace dos
