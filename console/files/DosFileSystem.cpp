#include "console/files/DosFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "console/files/DosNames.h"
#include "console/files/HostErrors.h"
#include "console/machine/DosError.h"
#include "host/UniqueFd.h"

namespace dos {

namespace {
// The longest full DOS path ("C:\..." with the name) a name may have.
constexpr std::size_t MaximumPathLength = 129;
// The largest signed 32-bit number. freeBytes compares in 64 bits and narrows only afterwards, so
// a large disk reports this cap and not a wrapped remainder.
constexpr std::uint64_t MaximumFreeBytes = 2'147'483'647;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The root already ends in its separator: "/" and "A" give "/A", while "/srv" and "A" give
// "/srv/A".
std::string joinHost(const std::string& directory, const std::string& name) {
    return directory == "/" ? "/" + name : directory + "/" + name;
}
}  // namespace

// A path after "." and ".." have been worked out, so the directories can be walked straight down.
// It says nothing about existence: a last part such as "LIBS" sits in name even when the host has
// a directory there.
struct DosFileSystem::ParsedPath {
    // One directory on the way: its text, and whether that is a host name
    // already (the parts of the current directory) rather than something typed.
    struct Part {
        Text text;
        bool hostName = false;
    };
    char drive = 'C';
    std::vector<Part> directories;  // from the drive's root
    std::optional<Text> name;           // the last part, unless the path names a directory
};

namespace {
// The DOS view of a host directory, or the host's error number for it.
struct Listing {
    // Empty exactly when the directory could not be read; error then holds the errno, which
    // callers test for EACCES before giving up.
    std::optional<names::DirectoryNames> names;
    int error = 0;
};

Listing listDirectory(HostCalls& host, const std::string& directory) {
    std::vector<std::string> hostNames;
    if (const int error = host.readDirectory(directory, hostNames)) return Listing{std::nullopt, error};
    return Listing{names::DirectoryNames(std::move(hostNames)), 0};
}
}  // namespace

// The map is read against the host's current directory, which fixes both the current drive and the
// parts below its root that relative paths start from.
DosFileSystem::DosFileSystem(const HostConfig& config, FaultPlan& faults)
    : host_(faults), drives_(readDriveMap(config.drives, config.currentDirectory)) {}

char DosFileSystem::currentDrive() const { return drives_.current; }

bool DosFileSystem::hasDrive(char letter) const { return drives_.roots.count(capital(letter)) != 0; }

// Works on the text alone, so a device name wins whatever the disk holds. "C:\LIBS\con.txt" is cut
// after its last separator to "CON.TXT", whose base "CON" is the console.
std::optional<Device> DosFileSystem::deviceNamed(const Text& dosPath) {
    std::size_t start = dosPath.find_last_of("\\/");
    start = start == Text::npos ? 0 : start + 1;
    // Without a separator a drive prefix still has to go: "C:PRN" starts at 2 and leaves "PRN".
    if (start == 0 && dosPath.size() >= 2 && dosPath[1] == ':') start = 2;
    const Text part = capitals(dosPath.substr(start));
    if (!names::isDeviceBase(part)) return std::nullopt;
    const Text base = part.substr(0, part.find('.'));
    if (base == "CON") return Device::Console;
    if (base == "NUL") return Device::Null;
    return Device::Printer;
}

// The name is split at its first dot, as an 8.3 name has at most one. "README" has an empty
// extension, which the pattern's second half must then accept.
bool DosFileSystem::matchesPattern(const Text& dosName, const Text& pattern) {
    const std::size_t dot = dosName.find('.');
    return names::matchesPattern(dosName.substr(0, dot),
                                 dot == Text::npos ? Text() : dosName.substr(dot + 1), pattern);
}

// Checks run in a fixed order: the form of the parts, then the drive, then the total length. A
// malformed name on a drive that does not exist is therefore BadFileName, not DeviceUnavailable.
// For a relative path the length check also lists the current directory's ancestors on the host.
DosFileSystem::ParsedPath DosFileSystem::parse(const Text& dosPath, bool pattern) {
    ParsedPath parsed;
    Text rest = dosPath;
    parsed.drive = drives_.current;
    // Only a letter makes a drive prefix. In "1:X" the colon stays in the text and is refused with
    // the forbidden characters below.
    if (rest.size() >= 2 && rest[1] == ':' && isLetter(rest[0])) {
        parsed.drive = capital(rest[0]);
        rest.erase(0, 2);
    }
    std::vector<Text> typed;
    std::size_t start = 0;
    // Empty parts are kept here: "\A\\B" gives "", "A", "", "B", and "A\" gives "A", "". An empty
    // text still yields one empty part, so typed is not empty afterwards.
    for (;;) {
        const std::size_t end = std::min(rest.find_first_of("\\/", start), rest.size());
        typed.push_back(rest.substr(start, end - start));
        if (end == rest.size()) break;
        start = end + 1;
    }
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const bool last = i + 1 == typed.size();
        if (names::lacksBase(typed[i])) throw DosError(ErrorNumber::BadFileName);
        for (const char c : typed[i]) {
            const auto byte = static_cast<unsigned char>(c);
            // A wildcard passes only in the last part of a pattern; "*\A.TXT" is refused even when
            // searching.
            if (byte == ':' || names::isForbiddenInPath(byte) ||
                (names::isWildcard(byte) && !(pattern && last)))
                throw DosError(ErrorNumber::BadFileName);
        }
    }
    if (!hasDrive(parsed.drive)) throw DosError(ErrorNumber::DeviceUnavailable);

    const bool absolute = !rest.empty() && isSeparator(rest[0]);
    // Only the current drive has a current directory here, so "D:X" on another drive starts at
    // that drive's root. These parts are marked as host names because they must later match the
    // host's exact entry, not a DOS spelling.
    if (!absolute && parsed.drive == drives_.current)
        for (const std::string& part : drives_.currentParts) parsed.directories.push_back({part, true});
    // An absolute path begins with the empty part before its first separator, which is skipped. A
    // last part that is "..", "." or empty leaves name unset, so the path names a directory.
    for (std::size_t i = absolute ? 1 : 0; i < typed.size(); ++i) {
        const Text& part = typed[i];
        const bool last = i + 1 == typed.size();
        if (part == "..") {
            // At the root there is nothing to take off, so "C:\..\..\A" is "C:\A" and the path
            // cannot climb out of the drive's host directory.
            if (!parsed.directories.empty()) parsed.directories.pop_back();
        } else if (part == "." || part.empty()) {
            // names the directory reached so far: a run of separators is one
        } else if (last) {
            parsed.name = part;
        } else {
            parsed.directories.push_back({part, false});
        }
    }

    // The full DOS path, as long as DOS would have it.
    std::size_t length = 3;
    // Parts are removed only from the end, so if the first one is a host name, the remaining
    // current directory parts still stand at their original indices and currentNames[i] belongs to
    // part i.
    const bool relative = !parsed.directories.empty() && parsed.directories.front().hostName;
    const std::vector<Text> currentNames = relative ? currentDirectoryNames(parsed.drive) : std::vector<Text>();
    for (std::size_t i = 0; i < parsed.directories.size(); ++i) {
        const ParsedPath::Part& part = parsed.directories[i];
        // Current directory parts count by their DOS names, since a long host name appears as a
        // short alias. "C:\WORK\A.TXT" comes to 3 + 5 + 5 = 13.
        length += (part.hostName && i < currentNames.size() ? currentNames[i] : part.text).size() + 1;
    }
    length += parsed.name ? parsed.name->size() : 0;
    if (length > MaximumPathLength) throw DosError(ErrorNumber::BadFileName);
    return parsed;
}

char DosFileSystem::checkPath(const Text& dosPath, bool pattern) { return parse(dosPath, pattern).drive; }

// Does not fail on an unreadable directory: the part then shows as its own name in capitals and
// the walk goes on. The way down follows the host names, because the DOS names need not exist on
// the host. Any drive but the current one gives an empty list, meaning its root.
std::vector<Text> DosFileSystem::currentDirectoryNames(char drive) {
    std::vector<Text> dosNames;
    if (drive != drives_.current) return dosNames;
    std::string directory = drives_.roots.at(drive);
    for (const std::string& part : drives_.currentParts) {
        const Listing listing = listDirectory(host_, directory);
        const names::DirectoryNames::Name* name = listing.names ? listing.names->withHostName(part) : nullptr;
        dosNames.push_back(name != nullptr ? name->dos : capitals(part));
        directory = joinHost(directory, part);
    }
    return dosNames;
}

Text DosFileSystem::currentDirectory(char drive) {
    drive = capital(drive);
    if (!hasDrive(drive)) throw DosError(ErrorNumber::DeviceUnavailable);
    Text path = Text(1, drive) + ":\\";
    const std::vector<Text> dosNames = currentDirectoryNames(drive);
    // The root text already ends in a separator, so the first name gets none: "C:\" then "WORK"
    // then "\LIBS".
    for (std::size_t i = 0; i < dosNames.size(); ++i) path += (i == 0 ? "" : "\\") + dosNames[i];
    return path;
}

DosFileSystem::Directory DosFileSystem::resolveDirectory(const ParsedPath& path) {
    Directory directory;
    directory.host = drives_.roots.at(path.drive);
    directory.dos = Text(1, path.drive) + ":\\";
    FileStatus status;
    if (host_.status(directory.host, status) != 0 || !status.directory()) throw DosError(ErrorNumber::DiskNotReady);
    bool first = true;
    for (const ParsedPath::Part& part : path.directories) {
        const Listing listing = listDirectory(host_, directory.host);
        std::string hostName;
        Text dosName;
        if (listing.names) {
            const names::DirectoryNames::Name* name =
                part.hostName ? listing.names->withHostName(part.text) : listing.names->match(part.text);
            if (name == nullptr) throw DosError(ErrorNumber::PathNotFound);
            hostName = name->host;
            dosName = name->dos;
        } else if (listing.error == EACCES) {
            // A directory we may pass through but not read: only the exact name reaches in.
            hostName = part.text;
            dosName = capitals(part.text);
        } else {
            throwHostError(listing.error, HostActivity::Disk, true);
        }
        const std::string next = joinHost(directory.host, hostName);
        if (const int error = host_.status(next, status)) throwHostError(error, HostActivity::Disk, true);
        if (!status.directory()) throw DosError(ErrorNumber::PathNotFound);
        directory.host = next;
        directory.dos += (first ? "" : "\\") + dosName;
        first = false;
    }
    return directory;
}

DirectoryEntry DosFileSystem::entryFor(const std::string& hostDirectory, const Text& dosName,
                                       const Text& base, const Text& extension,
                                       const std::string& hostName) {
    DirectoryEntry entry;
    entry.name = dosName;
    entry.base = base;
    entry.extension = extension;
    entry.hostName = hostName;
    entry.hostPath = joinHost(hostDirectory, hostName);
    entry.hidden = !hostName.empty() && hostName[0] == '.';
    FileStatus status;
    if (const int error = host_.status(entry.hostPath, status)) {
        if (error != ENOENT && error != ELOOP) throwHostError(error);
        entry.system = true;  // a link to nowhere
        return entry;
    }
    entry.directory = status.directory();
    entry.system = !entry.directory && !status.regular();
    entry.size = entry.directory ? 0 : static_cast<std::uint64_t>(status.size);
    entry.modified = static_cast<std::time_t>(status.modified);
    entry.identity = FileIdentity{status.device, status.inode};
    return entry;
}

SearchResult DosFileSystem::search(const Text& pattern) {
    return searchParsed(parse(pattern, true));
}

SearchResult DosFileSystem::searchParsed(const ParsedPath& path) {
    const Directory directory = resolveDirectory(path);
    SearchResult result;
    result.drive = path.drive;
    result.directory = directory.dos;
    result.hostDirectory = directory.host;
    // A path without a last part, such as "C:\LIBS\", lists everything in that directory.
    const Text wanted = path.name.value_or("*.*");
    const bool wildcards = wanted.find_first_of("*?") != Text::npos;
    const Listing listing = listDirectory(host_, directory.host);
    if (!listing.names) throwHostError(listing.error, HostActivity::Disk, true);
    if (!wildcards) {
        // Without wildcards the host's own long name is accepted too, which the wildcard
        // comparison below, made on DOS names alone, would miss.
        if (const auto* name = listing.names->match(wanted)) {
            DirectoryEntry entry = entryFor(directory.host, name->dos, name->base, name->extension, name->host);
            if (entry.visible()) result.entries.push_back(std::move(entry));
        }
        return result;
    }
    for (const auto& name : listing.names->names()) {
        if (!names::matchesPattern(name.base, name.extension, wanted)) continue;
        DirectoryEntry entry = entryFor(directory.host, name.dos, name.base, name.extension, name.host);
        if (entry.visible()) result.entries.push_back(std::move(entry));
    }
    return result;
}

std::optional<DirectoryEntry> DosFileSystem::find(const Text& dosPath) {
    const ParsedPath path = parse(dosPath, false);
    const Directory directory = resolveDirectory(path);
    if (!path.name) {
        DirectoryEntry entry = entryFor(std::filesystem::path(directory.host).parent_path().string(), "", "", "",
                                        std::filesystem::path(directory.host).filename().string());
        entry.hostPath = directory.host;
        entry.name = entry.base = entry.extension = "";
        return entry;
    }
    const Listing listing = listDirectory(host_, directory.host);
    if (listing.names) {
        const auto* name = listing.names->match(*path.name);
        if (name == nullptr) return std::nullopt;
        return entryFor(directory.host, name->dos, name->base, name->extension, name->host);
    }
    if (listing.error != EACCES) throwHostError(listing.error, HostActivity::Disk, true);
    FileStatus status;
    if (const int error = host_.status(joinHost(directory.host, *path.name), status)) {
        if (error == ENOENT) return std::nullopt;
        throwHostError(error);
    }
    const Text upper = capitals(*path.name);
    const std::size_t dot = upper.find('.');
    return entryFor(directory.host, upper, upper.substr(0, dot),
                    dot == Text::npos ? Text() : upper.substr(dot + 1), *path.name);
}

// Reusing the matching entry makes "readme.txt" write to an existing "ReadMe.txt" instead of
// adding a second file beside it. If the directory cannot be listed the typed name is returned,
// and the error is left to whatever the caller does with the path.
std::string DosFileSystem::pathForCreate(const Text& dosPath) {
    const ParsedPath path = parse(dosPath, false);
    if (!path.name) throw DosError(ErrorNumber::PathFileAccessError);  // a directory
    const Directory directory = resolveDirectory(path);
    const Listing listing = listDirectory(host_, directory.host);
    if (listing.names)
        if (const auto* name = listing.names->match(*path.name)) return joinHost(directory.host, name->host);
    return joinHost(directory.host, *path.name);
}

UniqueFd DosFileSystem::openRedirection(const Text& dosPath, bool append) {
    // A link as the last part is refused (ELOOP); so is a pipe or a socket
    // that nobody reads (ENXIO). Whatever opens is looked at through its
    // descriptor, so nothing can be swapped in between the look and the write.
    const OpenMode mode{.access = OpenMode::Access::Write, .create = true, .append = append, .followLink = false};
    UniqueFd file;
    if (const int error = host_.open(pathForCreate(dosPath), mode, file)) {
        if (error == ELOOP || error == ENXIO) throw DosError(ErrorNumber::PathFileAccessError);
        throwHostError(error, HostActivity::Disk, true);
    }
    FileStatus status;
    if (const int error = host_.status(file.get(), status)) throwHostError(error);
    if (!status.regular() || status.links > 1) throw DosError(ErrorNumber::PathFileAccessError);
    if (!append)
        if (const int error = host_.truncate(file.get(), 0)) throwHostError(error);
    return file;
}

std::optional<ScratchFileLock> DosFileSystem::tryLockScratchFile(const Text& dosPath) {
    const std::string directory = std::filesystem::path(pathForCreate(dosPath)).parent_path().string();
    UniqueFd locked;
    if (const int error = host_.open(directory, OpenMode{.access = OpenMode::Access::Directory}, locked))
        throwHostError(error, HostActivity::Disk, true);
    if (const int error = host_.tryLock(locked.get())) {
        if (error == EWOULDBLOCK) return std::nullopt;
        // A file system that locks no directory (NFS among them): the listing
        // goes ahead alone, as it would without the lock.
        if (error != EBADF && error != ENOLCK && error != EINVAL && error != EOPNOTSUPP) throwHostError(error);
    }
    return ScratchFileLock(std::move(locked));
}

void DosFileSystem::deleteMatching(const Text& pattern,
                                   const std::function<bool(const FileIdentity&)>& isOpen) {
    const ParsedPath path = parse(pattern, true);
    // A pattern must name the files: a bare directory deletes nothing.
    if (!path.name) throw DosError(ErrorNumber::FileNotFound);
    SearchResult found;
    try {
        found = searchParsed(path);
    } catch (const DosError& error) {
        if (error.errorNumber() != ErrorNumber::PathNotFound) throw;
        throw DosError(ErrorNumber::FileNotFound);
    }
    std::erase_if(found.entries, [](const DirectoryEntry& entry) { return entry.directory; });
    if (found.entries.empty()) throw DosError(ErrorNumber::FileNotFound);
    for (const DirectoryEntry& entry : found.entries) {
        if (isOpen(entry.identity)) throw DosError(ErrorNumber::FileAlreadyOpen);
        // The host answers for the user's groups and the file's ACLs too.
        if (host_.mayWrite(entry.hostPath) == EACCES) throw DosError(ErrorNumber::PathFileAccessError);
    }
    for (const DirectoryEntry& entry : found.entries)
        if (const int error = host_.remove(entry.hostPath); error != 0 && error != ENOENT) throwHostError(error);
}

std::uint32_t DosFileSystem::freeBytes(char drive) {
    drive = capital(drive);
    if (!hasDrive(drive)) throw DosError(ErrorNumber::DeviceUnavailable);
    std::uint64_t bytes = 0;
    if (const int error = host_.freeSpace(drives_.roots.at(drive), bytes)) throwHostError(error);
    return static_cast<std::uint32_t>(std::min(bytes, MaximumFreeBytes));
}

// Hidden files pass, since a name typed in full may reach them.
DirectoryEntry DosFileSystem::existingFile(const Text& dosPath) {
    std::optional<DirectoryEntry> entry = find(dosPath);
    if (!entry) throw DosError(ErrorNumber::FileNotFound);
    if (entry->directory || entry->system) throw DosError(ErrorNumber::PathFileAccessError);
    return *entry;
}

Text DosFileSystem::readWholeFile(const Text& dosPath) {
    if (dosPath.empty()) throw DosError(ErrorNumber::BadFileName);
    if (const auto device = deviceNamed(dosPath)) {
        parse(dosPath, false);  // the name must still be a valid one
        if (*device == Device::Null) return Text();
        throw DosError(ErrorNumber::BadFileMode);
    }
    const DirectoryEntry entry = existingFile(dosPath);
    UniqueFd file;
    if (const int error = host_.open(entry.hostPath, OpenMode{}, file)) throwHostError(error);
    FileStatus status;
    if (const int error = host_.status(file.get(), status)) throwHostError(error);
    if (!status.regular()) throw DosError(ErrorNumber::PathFileAccessError);
    Text content;
    char buffer[65536];
    for (;;) {
        std::size_t got = 0;
        if (const int error = host_.readAt(file.get(), buffer, static_cast<std::int64_t>(content.size()), got))
            throwHostError(error);
        if (got == 0) break;
        content.append(buffer, got);
    }
    return content;
}

}  // namespace dos
