#include "host/HostPaths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <system_error>

#include "host/HostThreads.h"
#include "host/UniqueFd.h"

namespace dos {

namespace {

[[noreturn]] void fail(int errnoValue, const std::string& path) {
    throw std::system_error(errnoValue, std::generic_category(), path);
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

HostEntryKind kindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return HostEntryKind::RegularFile;
    if (S_ISDIR(mode)) return HostEntryKind::Directory;
    return HostEntryKind::Other;
}

// The kind of an entry whose type the directory did not tell, or of a link.
HostEntryKind kindAt(int directoryFd, const char* name) {
    struct stat status {};
    if (::fstatat(directoryFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return HostEntryKind::Other;
    if (!S_ISLNK(status.st_mode)) return kindOfMode(status.st_mode);
    // A link counts for the file it leads to; a directory reached through a
    // link is never entered.
    if (::fstatat(directoryFd, name, &status, 0) != 0) return HostEntryKind::Other;
    return S_ISREG(status.st_mode) ? HostEntryKind::RegularFile : HostEntryKind::Other;
}

}  // namespace

std::vector<HostEntry> listHostDirectory(const std::string& path) {
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(path.c_str()));
    if (!directory) {
        const int error = errno;
        giveWayWhenNoDescriptor(error);
        fail(error, path);
    }
    std::vector<HostEntry> entries;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory.get());
        if (entry == nullptr) {
            if (errno != 0) fail(errno, path);
            return entries;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        HostEntryKind kind = HostEntryKind::Other;
        switch (entry->d_type) {
        case DT_REG: kind = HostEntryKind::RegularFile; break;
        case DT_DIR: kind = HostEntryKind::Directory; break;
        case DT_LNK:
        case DT_UNKNOWN: kind = kindAt(::dirfd(directory.get()), entry->d_name); break;
        default: break;
        }
        entries.push_back(HostEntry{std::string(name), kind});
    }
}

HostEntryKind hostEntryKind(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) fail(errno, path);
    return kindOfMode(status.st_mode);
}

bool hostPathExists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

std::string canonicalHostDirectory(const std::string& path) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error) canonical = std::filesystem::path(path).lexically_normal();
    std::string text = canonical.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool makeHostDirectories(const std::string& path) {
    std::error_code error;
    const bool made = std::filesystem::create_directories(path, error);
    // A file where the directory should be is "Not a directory", not "File exists".
    if (error) fail(error.value() == EEXIST ? ENOTDIR : error.value(), path);
    return made;
}

bool createHostFile(const std::string& path, std::string_view bytes) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        if (errno == EEXIST) return false;
        fail(errno, path);
    }
    int failure = 0;
    while (!bytes.empty() && failure == 0) {
        const ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written > 0)
            bytes.remove_prefix(static_cast<std::size_t>(written));
        else if (written == 0 || errno != EINTR)
            failure = written == 0 ? EIO : errno;
    }
    if (failure == 0) failure = fd.close();
    if (failure != 0) {
        fd.reset();
        ::unlink(path.c_str());
        fail(failure, path);
    }
    return true;
}

}  // namespace dos
