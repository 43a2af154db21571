#pragma once
// Drives, DOS paths and the 8.3 view of host directories.
//
// Drives map to host directories (TARSEN_DRIVES, "C=/srv/dos/c;D=/media/cdrom";
// unset: C: is "/"). A DOS path takes "\" or "/", an optional "X:", "." and
// "..", which never leave the drive's root; it is relative to the drive's
// current directory unless it starts with a separator. A run of separators
// counts as one, so "C:\LIBS\\*.QLB" names what "C:\LIBS\*.QLB" does. Every
// part matches the host's entries case-insensitively, by its DOS name or by the
// host's own name.
//
// The DOS view of a directory: an entry whose capitalised name is a valid 8.3
// name shows under it; any other (long, several dots, blanks, characters DOS
// forbids, a clash of case) under a generated alias BASIS~N.EXT that depends
// only on the names the directory holds. Entries come in ascending order of
// their DOS names. Host names starting with "." are hidden; what is neither a
// regular file nor a directory is a system entry.
//
// Failures throw DosError: BadFileName, DeviceUnavailable for no such drive,
// PathNotFound for a missing directory, FileNotFound, and the host's errors
// through the one errno table.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console/files/DriveMap.h"
#include "console/files/ScratchFileLock.h"
#include "console/machine/Text.h"
#include "host/FaultInjection.h"
#include "host/HostCalls.h"
#include "host/HostConfig.h"
#include "host/UniqueFd.h"

namespace dos {

// The device names, in any case, with or without extension or directory.
enum class Device { Console, Printer, Null };  // CON; PRN and LPT1; NUL

// Which host file an entry is, whatever name reached it.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// One entry of a host directory as DOS sees it.
struct DirectoryEntry {
    Text name;            // the DOS name: "MYLIB.QLB", "AB~1.QLB", "README"
    Text base;            // its name part, at most 8 characters: "MYLIB"
    Text extension;       // its extension without the dot, at most 3: "QLB"
    std::string hostName; // the host's own name: "MyLib.qlb"
    std::string hostPath; // absolute host path
    bool directory = false;
    bool hidden = false;    // host name starts with "."
    bool system = false;    // neither a regular file nor a directory
    std::uint64_t size = 0;
    std::time_t modified = 0;  // last modification, seconds since the epoch
    FileIdentity identity;

    // What DIR, the file listing and searches show: not hidden, not system.
    bool visible() const { return !hidden && !system; }
};

// The entries that a pattern matches in one directory.
struct SearchResult {
    char drive = 'C';
    Text directory;             // the directory searched, DOS names: "C:\LIBS", "C:\"
    std::string hostDirectory;  // the same directory on the host
    std::vector<DirectoryEntry> entries;  // visible matches, in DOS order
};

class DosFileSystem {
public:
    // Reads the drive map and finds the current drive; touches nothing else.
    // Throws ConfigurationError for a malformed map or one that holds no drive
    // containing the host's current directory.
    DosFileSystem(const HostConfig& config, FaultPlan& faults);

    char currentDrive() const;
    bool hasDrive(char letter) const;  // letter in either case
    // The drive and its current directory in DOS names: "C:\WORK\LIBS", or
    // "C:\" at the root (DeviceUnavailable for a drive that does not exist).
    Text currentDirectory(char drive);

    // The device a name opens, if it is one of CON, PRN, LPT1, NUL (the last
    // part's name before any extension, in any case).
    static std::optional<Device> deviceNamed(const Text& dosPath);
    // DOS wildcard match of an 8.3 name ("MYLIB.QLB") against a pattern's last
    // part ("*.QLB", "MY?IB.*"): "*" fills its half of the name, "?" is any
    // character or none at the end of a half. A pattern without a dot matches
    // names without an extension only.
    static bool matchesPattern(const Text& dosName, const Text& pattern);

    // Every visible entry (file or directory) that the last part of the
    // pattern matches, by wildcards on its DOS name or, for a part without
    // wildcards, by its DOS or host name in any case. Throws BadFileName,
    // DeviceUnavailable, and PathNotFound when the directory does not exist;
    // no match is an empty result.
    SearchResult search(const Text& pattern);

    // Checks a DOS path as a name (BadFileName, DeviceUnavailable; wildcards in
    // the last part only when it is a pattern) and returns its drive letter,
    // touching nothing.
    char checkPath(const Text& dosPath, bool pattern);

    // The entry a DOS path names, hidden and system entries included; none
    // when the last part does not exist. Throws BadFileName,
    // DeviceUnavailable, PathNotFound.
    std::optional<DirectoryEntry> find(const Text& dosPath);
    // An existing file that may be opened: FileNotFound when it is not there,
    // PathFileAccessError when it is a directory or a system entry; the others
    // as find.
    DirectoryEntry existingFile(const Text& dosPath);
    // The host path under which a file of this name is created or replaced:
    // the existing entry that matches it in any case, or else the name as
    // given in its (existing) directory. Throws as find.
    std::string pathForCreate(const Text& dosPath);

    // The file a redirection writes, opened for writing: created when it is
    // not there, emptied unless appending. Never through a symbolic link and
    // never into anything but a plain regular file (a directory, a device, a
    // pipe, a file with other names): PathFileAccessError, as a file that may
    // not be written. The device names are the caller's. Throws as pathForCreate.
    UniqueFd openRedirection(const Text& dosPath, bool append);

    // The advisory lock for the scratch file of this name, taken without
    // waiting: none while another program holds it. It is held on the
    // directory that holds the name, so that it needs no file of its own and
    // is the same whether the scratch file exists or not. Throws as
    // pathForCreate.
    std::optional<ScratchFileLock> tryLockScratchFile(const Text& dosPath);

    // Deletes every visible file (not directory) the pattern matches. None:
    // FileNotFound (also for a directory that does not exist, or a pattern that names
    // only a directory); any match that isOpen
    // holds: FileAlreadyOpen, and any that the user may not write (as the
    // host answers it, for the user's groups and the file's ACLs too):
    // PathFileAccessError, both before anything is deleted.
    void deleteMatching(const Text& pattern,
                        const std::function<bool(const FileIdentity&)>& isOpen);

    // Free bytes for the user on that drive, at most 2,147,483,647 (DeviceUnavailable).
    std::uint32_t freeBytes(char drive);

    // The whole content of an existing file, by its DOS name (FileNotFound,
    // PathNotFound, BadFileName, DeviceUnavailable, PathFileAccessError, ...).
    // NUL is empty; the other devices are not files (BadFileMode).
    Text readWholeFile(const Text& dosPath);

    // Every host call of the file side goes through here, so that a fault plan
    // can make it fail.
    HostCalls& host() { return host_; }

    DosFileSystem(const DosFileSystem&) = delete;
    DosFileSystem& operator=(const DosFileSystem&) = delete;

private:
    struct ParsedPath;
    struct Directory {
        std::string host;
        Text dos;  // "C:\LIBS"
    };

    ParsedPath parse(const Text& dosPath, bool pattern);
    // The DOS names of the drive's current directory, from its root.
    std::vector<Text> currentDirectoryNames(char drive);
    // The directory the parsed path's directories lead to (DiskNotReady for a
    // drive whose host directory is not there, PathNotFound when one on the
    // way is missing).
    Directory resolveDirectory(const ParsedPath& path);
    DirectoryEntry entryFor(const std::string& hostDirectory, const Text& dosName, const Text& base,
                            const Text& extension, const std::string& hostName);
    SearchResult searchParsed(const ParsedPath& path);

    HostCalls host_;
    DriveMap drives_;
};

}  // namespace dos
