#pragma once
// The host calls of the file side and the printer, each asking the fault plan
// first. Every call returns 0 when it went well, else the host's number for
// its failure (the errno value), which is what its caller goes by; what a
// call gives back it puts into its last arguments.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/FaultInjection.h"
#include "host/HostProcess.h"
#include "host/UniqueFd.h"

namespace dos {

// How a file is opened. Every open is closed on exec, and a terminal opened
// never becomes the controlling one.
struct OpenMode {
    // Directory: a directory, to lock or to sync it.
    enum class Access { Read, Write, Directory };
    Access access = Access::Read;
    bool create = false;     // made when it is missing, with permissions (less the umask)
    bool exclusive = false;  // with create: refused (EEXIST) when it exists
    bool truncate = false;
    bool append = false;
    bool followLink = true;  // false: a link as the last part is refused (ELOOP)
    // False: a FIFO without its other side never holds the open up (for
    // writing it is refused, ENXIO), nor does a device that is not ready.
    bool wait = false;
    unsigned permissions = 0666;
};

// What the host says of a file.
struct FileStatus {
    enum class Type { Regular, Directory, Link, Other };
    Type type = Type::Other;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // seconds since the epoch
    // Which file it is, whatever path reaches it.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    unsigned permissions = 0;  // the mode's permission bits, set-ID and sticky bits among them
    unsigned owner = 0;
    unsigned group = 0;

    bool regular() const { return type == Type::Regular; }
    bool directory() const { return type == Type::Directory; }
    bool link() const { return type == Type::Link; }
};

class HostCalls {
public:
    explicit HostCalls(FaultPlan& faults) : faults_(faults) {}

    int open(const std::string& path, const OpenMode& mode, UniqueFd& opened);
    // Reads at the offset, once: fewer bytes than asked where the host gives fewer.
    int readAt(int fd, std::span<char> into, std::int64_t offset, std::size_t& got);
    // Reads at the offset until into is full or the file ends.
    int readAllAt(int fd, std::span<char> into, std::int64_t offset, std::size_t& got);
    // Reads on from where the file stands, once.
    int read(int fd, std::span<char> into, std::size_t& got);
    // Writes all of it unless a call fails; written tells how much the host
    // took, also when it failed.
    int writeAll(int fd, std::string_view data, std::size_t& written);
    int writeAll(int fd, std::string_view data);
    // As writeAll, into a stream that its reader may have left (a pipe, a
    // FIFO): SIGPIPE is held meanwhile, so that a reader gone is EPIPE
    // instead of the end of the program. A stream that does not block and
    // has no room is EAGAIN.
    int writeStream(int fd, std::string_view data, std::size_t& written);
    // Waits until the stream has room for a write or the time is up (ready
    // false); a signal meanwhile ends the wait as the time would.
    int awaitRoom(int fd, std::chrono::milliseconds within, bool& ready);
    // A pipe, both ends closed on exec as every descriptor opened here; its
    // write end does not block (a full pipe is EAGAIN).
    int openPipe(UniqueFd& readEnd, UniqueFd& writeEnd);
    // Starts the program as ChildProcess does, into started.
    int spawn(const std::string& path, const std::vector<std::string>& arguments,
              const ChildProcess::Options& options, std::optional<ChildProcess>& started);
    // The descriptor goes whatever the host reports.
    int close(UniqueFd& file);
    int sync(int fd);
    int truncate(int fd, std::int64_t length);
    // An exclusive advisory lock on the open file, without waiting:
    // EWOULDBLOCK while another open of the file holds one.
    int tryLock(int fd);
    // The owner (none: left as it is) and the group of the open file.
    int changeOwner(int fd, std::optional<unsigned> owner, unsigned group);
    int changePermissions(int fd, unsigned permissions);
    int status(int fd, FileStatus& result);
    // What the path names, a link followed.
    int status(const std::string& path, FileStatus& result);
    // What the path names, a link as itself.
    int linkStatus(const std::string& path, FileStatus& result);
    // Whether this user may write the file, as the host answers for the
    // user's groups and the file's ACLs too.
    int mayWrite(const std::string& path);
    // Whether this user may make and remove entries in the directory.
    int mayChangeEntries(const std::string& directory);
    int remove(const std::string& path);
    int rename(const std::string& from, const std::string& to);
    // The absolute path with every link, "." and ".." resolved, as realpath
    // gives it.
    int resolvePath(const std::string& path, std::string& resolved);
    // The bytes free for this user on the file system that holds the path.
    int freeSpace(const std::string& path, std::uint64_t& bytes);
    // The names a directory holds, without "." and "..".
    int readDirectory(const std::string& path, std::vector<std::string>& names);

private:
    // 0 to go ahead, else the errno the plan fails the call with.
    int planned(HostOperation operation) { return faults_.check(operation); }

    FaultPlan& faults_;
};

}  // namespace dos
