#include "console/files/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "console/files/HostErrors.h"
#include "console/machine/DosError.h"
#include "host/UniqueFd.h"

namespace dos {

namespace {
// The new file stands beside the named one as ".NAME.tarsen-XXXXXXXX", hidden
// from the DOS view, from its first byte to its rename; one older than this
// is the leftover of a run killed meanwhile.
constexpr std::string_view BesideMarker = ".tarsen-";
constexpr std::string_view BesideLetters = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t BesideSuffixLength = 8;
constexpr std::time_t StaleAfterSeconds = 60;

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string besideName(const std::string& target) {
    std::random_device random;
    std::string suffix;
    for (std::size_t i = 0; i < BesideSuffixLength; ++i) suffix += BesideLetters[random() % BesideLetters.size()];
    const std::size_t slash = target.rfind('/');
    return target.substr(0, slash + 1) + "." + target.substr(slash + 1) + std::string(BesideMarker) + suffix;
}

bool isBesideName(const std::string& name) {
    if (name.size() < 2 + BesideMarker.size() + BesideSuffixLength || name[0] != '.') return false;
    const std::size_t suffix = name.size() - BesideSuffixLength;
    return name.compare(suffix - BesideMarker.size(), BesideMarker.size(), BesideMarker) == 0 &&
           name.find_first_not_of(BesideLetters, suffix) == std::string::npos;
}

// A directory that takes no new entry (or no rename over the named file),
// where the named file itself may still be written.
bool refusesNewEntry(int errnoValue) { return errnoValue == EACCES || errnoValue == EPERM; }

// The content followed by blank lines up to length, when it is shorter: a
// blank where the difference is odd, then CR LF pairs, so that each line of
// the padding still ends as the content's lines end.
std::string paddedToLength(std::string_view content, std::size_t length) {
    std::string padded(content);
    if (length <= content.size()) return padded;
    const std::size_t padding = length - content.size();
    if (padding % 2 != 0) padded += ' ';
    for (std::size_t pair = 0; pair < padding / 2; ++pair) padded += "\r\n";
    return padded;
}

// The directory entry of a renamed file lasts as its content does.
void syncDirectory(HostCalls& host, const std::string& directory) {
    const UniqueFd opened(host.open(directory, O_RDONLY | O_DIRECTORY));
    if (!opened) {
        // A directory this user may write but not read cannot be synced.
        if (errno == EACCES) return;
        throwHostError(errno);
    }
    // EINVAL: a file system that has nothing to sync for a directory.
    if (host.fsync(opened.get()) != 0 && errno != EINVAL) throwHostError(errno);
}
}  // namespace

ReplaceFile::ReplaceFile(HostCalls& host, std::string path, const std::optional<struct stat>& existing)
    : path_(std::move(path)) {
    if (existing) {
        if (host.access(path_, W_OK) != 0) throwHostError(errno);
        if (!UniqueFd(host.open(path_, O_WRONLY | O_NONBLOCK | O_NOCTTY)))
            throwHostError(errno, HostActivity::Disk, true);
        original_ = Original{existing->st_mode & 07777, existing->st_uid, existing->st_gid};
    } else if (host.access(directoryOf(path_), W_OK | X_OK) != 0) {
        throwHostError(errno, HostActivity::Disk, true);
    }
}

void ReplaceFile::commit(HostCalls& host, std::string_view content) const {
    UniqueFd file;
    std::string beside;
    do {
        beside = besideName(path_);
        file = UniqueFd(host.open(beside, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, original_ ? original_->mode : 0666));
    } while (!file && errno == EEXIST);
    if (!file) {
        if (original_ && refusesNewEntry(errno)) return rewriteInPlace(host, content);
        throwHostError(errno, HostActivity::Disk, true);
    }
    // A later start's clean-up passes over a file whose lock is held; were
    // locks unavailable here, the file's age still guards it.
    host.tryLock(file.get());
    if (original_) keepOriginal(host, file.get());
    int failure = 0;
    bool renameRefused = false;
    if (host.writeAll(file.get(), content.data(), content.size()) < 0 || host.fsync(file.get()) != 0) {
        failure = errno;
    } else if (host.rename(beside, path_) != 0) {
        failure = errno;
        renameRefused = refusesNewEntry(failure);
    }
    if (failure != 0) {
        host.unlink(beside);  // the failure to report is the one before
        if (original_ && renameRefused) return rewriteInPlace(host, content);
        throwHostError(failure);
    }
    syncDirectory(host, directoryOf(path_));
}

// The owner, group and mode of the named file, as far as the host lets this
// user give them: only root gives a file away, and only to a group of the
// user's. The mode goes last, past the umask, since a change of owner clears
// the set-ID bits.
void ReplaceFile::keepOriginal(HostCalls& host, int newFile) const {
    if (host.fchown(newFile, original_->owner, original_->group) != 0)
        host.fchown(newFile, static_cast<uid_t>(-1), original_->group);
    host.fchmod(newFile, original_->mode);
}

// Writes the named file anew in place, keeping its owner, mode and links: the
// new content, padded with blank lines to the old length, in one write from
// its first byte, then the file cut to the new length. Never emptied first,
// so an end at any moment leaves the old content, or the new one followed by
// nothing but blank lines, which a reader of the first lines passes over.
void ReplaceFile::rewriteInPlace(HostCalls& host, std::string_view content) const {
    UniqueFd file(host.open(path_, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    if (!file) throwHostError(errno, HostActivity::Disk, true);
    struct stat status {};
    if (host.fstat(file.get(), status) != 0) throwHostError(errno);
    if (!S_ISREG(status.st_mode)) throw DosError(ErrorNumber::PathFileAccessError);
    const std::string written = paddedToLength(content, static_cast<std::size_t>(status.st_size));
    if (host.writeAll(file.get(), written.data(), written.size()) < 0 ||
        host.ftruncate(file.get(), static_cast<off_t>(content.size())) != 0 || host.fsync(file.get()) != 0 ||
        host.close(file.release()) != 0)
        throwHostError(errno);
}

std::string replacedPath(HostCalls& host, const std::string& path) {
    struct stat link {};
    std::string resolved;
    if (host.lstat(path, link) == 0 && S_ISLNK(link.st_mode) && host.resolvePath(path, resolved) == 0)
        return resolved;
    return path;
}

void removeStaleReplacements(HostCalls& host, const std::string& directory) {
    std::vector<std::string> names;
    if (host.readDirectory(directory, names) != 0) return;
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        if (!isBesideName(name)) continue;
        const std::string path = (directory == "/" ? "" : directory) + "/" + name;
        struct stat named {};
        if (host.lstat(path, named) != 0 || !S_ISREG(named.st_mode) || now - named.st_mtime < StaleAfterSeconds)
            continue;
        const UniqueFd file(host.open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        struct stat opened {};
        if (!file || host.tryLock(file.get()) != 0 || host.fstat(file.get(), opened) != 0) continue;
        if (opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) host.unlink(path);
    }
}

}  // namespace dos
