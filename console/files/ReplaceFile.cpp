#include "console/files/ReplaceFile.h"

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
    UniqueFd opened;
    if (const int error = host.open(directory, OpenMode{.access = OpenMode::Access::Directory}, opened)) {
        // A directory this user may write but not read cannot be synced.
        if (error == EACCES) return;
        throwHostError(error);
    }
    // EINVAL: a file system that has nothing to sync for a directory.
    if (const int error = host.sync(opened.get()); error != 0 && error != EINVAL) throwHostError(error);
}
}  // namespace

ReplaceFile::ReplaceFile(HostCalls& host, std::string path, const std::optional<FileStatus>& existing)
    : path_(std::move(path)) {
    if (existing) {
        if (const int error = host.mayWrite(path_)) throwHostError(error);
        UniqueFd probe;
        if (const int error = host.open(path_, OpenMode{.access = OpenMode::Access::Write}, probe))
            throwHostError(error, HostActivity::Disk, true);
        original_ = Original{existing->permissions, existing->owner, existing->group};
    } else if (const int error = host.mayChangeEntries(directoryOf(path_))) {
        throwHostError(error, HostActivity::Disk, true);
    }
}

void ReplaceFile::commit(HostCalls& host, std::string_view content) const {
    const OpenMode created{.access = OpenMode::Access::Write,
                           .create = true,
                           .exclusive = true,
                           .permissions = original_ ? original_->permissions : 0666};
    UniqueFd file;
    std::string beside;
    int opening;
    do {
        beside = besideName(path_);
        opening = host.open(beside, created, file);
    } while (opening == EEXIST);
    if (opening != 0) {
        if (original_ && refusesNewEntry(opening)) return rewriteInPlace(host, content);
        throwHostError(opening, HostActivity::Disk, true);
    }
    // A later start's clean-up passes over a file whose lock is held; were
    // locks unavailable here, the file's age still guards it.
    host.tryLock(file.get());
    if (original_) keepOriginal(host, file.get());
    int failure = host.writeAll(file.get(), content);
    if (failure == 0) failure = host.sync(file.get());
    bool renameRefused = false;
    if (failure == 0) {
        failure = host.rename(beside, path_);
        renameRefused = refusesNewEntry(failure);
    }
    if (failure != 0) {
        host.remove(beside);  // the failure to report is the one before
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
    if (host.changeOwner(newFile, original_->owner, original_->group) != 0)
        host.changeOwner(newFile, std::nullopt, original_->group);
    host.changePermissions(newFile, original_->permissions);
}

// Writes the named file anew in place, keeping its owner, mode and links: the
// new content, padded with blank lines to the old length, in one write from
// its first byte, then the file cut to the new length. Never emptied first,
// so an end at any moment leaves the old content, or the new one followed by
// nothing but blank lines, which a reader of the first lines passes over.
void ReplaceFile::rewriteInPlace(HostCalls& host, std::string_view content) const {
    UniqueFd file;
    if (const int error = host.open(path_, OpenMode{.access = OpenMode::Access::Write, .followLink = false}, file))
        throwHostError(error, HostActivity::Disk, true);
    FileStatus status;
    if (const int error = host.status(file.get(), status)) throwHostError(error);
    if (!status.regular()) throw DosError(ErrorNumber::PathFileAccessError);
    const std::string written = paddedToLength(content, static_cast<std::size_t>(status.size));
    int failure = host.writeAll(file.get(), written);
    if (failure == 0) failure = host.truncate(file.get(), static_cast<std::int64_t>(content.size()));
    if (failure == 0) failure = host.sync(file.get());
    if (failure == 0) failure = host.close(file);
    if (failure != 0) throwHostError(failure);
}

std::string replacedPath(HostCalls& host, const std::string& path) {
    FileStatus link;
    std::string resolved;
    if (host.linkStatus(path, link) == 0 && link.link() && host.resolvePath(path, resolved) == 0) return resolved;
    return path;
}

void removeStaleReplacements(HostCalls& host, const std::string& directory) {
    std::vector<std::string> names;
    if (host.readDirectory(directory, names) != 0) return;
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        if (!isBesideName(name)) continue;
        const std::string path = (directory == "/" ? "" : directory) + "/" + name;
        FileStatus named;
        if (host.linkStatus(path, named) != 0 || !named.regular() || now - named.modified < StaleAfterSeconds)
            continue;
        UniqueFd file;
        FileStatus opened;
        if (host.open(path, OpenMode{.followLink = false}, file) != 0 || host.tryLock(file.get()) != 0 ||
            host.status(file.get(), opened) != 0)
            continue;
        if (opened.device == named.device && opened.inode == named.inode) host.remove(path);
    }
}

}  // namespace dos
