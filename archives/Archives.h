#pragma once
// Archives read with libarchive: ZIP, LZH, 7z, CAB, RAR, tar (plain or
// compressed), ISO 9660, cpio and the other formats it reads, from a host
// file, from bytes held in memory, or as the member of an outer archive
// being read. Members come in the archive's order; nothing is ever written
// to disk, and a member's name is only ever shown.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "archives/HeldBytes.h"
#include "host/HostFile.h"

struct archive;

namespace tarsen::archives {

// The endings of the names of archives, as they are usually spelled: a
// file met in a walk, or a member, whose name ends in one of them in any
// letter case is opened as an archive. Each is a format libarchive is asked
// to read, or a tar or cpio (or WARC) compressed with a filter it is asked
// to read. The shells' completions offer them too: their tool reads the list
// from here, linking nothing.
inline std::span<const std::string_view> archiveNameEndings() {
    static constexpr std::string_view Endings[] = {
        ".zip",      ".lzh",      ".lha",     ".7z",       ".cab",      ".rar",     ".tar",      ".cpio",
        ".iso",      ".xar",      ".warc",    ".ar",       ".deb",      ".tar.gz",  ".tar.bz2",  ".tar.xz",
        ".tar.lzma", ".tar.lz",   ".tar.zst", ".tar.Z",    ".tar.lz4",  ".tgz",     ".taz",      ".tbz",
        ".tbz2",     ".tb2",      ".txz",     ".tlz",      ".tzst",     ".cpio.gz", ".cpio.bz2", ".cpio.xz",
        ".cpio.lzma", ".cpio.lz", ".cpio.zst", ".cpio.Z", ".cpio.lz4", ".warc.gz"};
    return Endings;
}
bool isArchiveName(std::string_view name);

// Whether a file met in a walk is named as an executable (".exe" in any
// letter case): one that may be a self-extracting archive.
bool isExecutableName(std::string_view name);

// Where the program an executable's header declares ends (its MZ header's
// pages), the bytes after it being where a self-extracting archive keeps
// its archive: an executable with none behind it is no archive. Nothing for
// a header (the file's first ExecutableHeaderSize bytes) that is no MZ one.
inline constexpr std::size_t ExecutableHeaderSize = 6;
std::optional<std::int64_t> programEnd(std::string_view header);

// The formats and filters of those libarchive is asked to read that the
// host's libarchive lacks (by the names "ZIP", "RAR 5", "zstd", "lz4"...),
// and its version; throws std::runtime_error when it cannot be loaded.
struct ReaderVersion {
    std::string version;  // "libarchive 3.6.2"
    std::vector<std::string> lacking;
};
ReaderVersion readerVersion();

// Why an archive cannot be read on: libarchive's words as "damaged archive
// (...)", or the host's sentence for a file that cannot be read. depth is
// the archive's among those nested, 1 for the outermost.
class ArchiveFailure : public std::runtime_error {
public:
    ArchiveFailure(int depth, const std::string& sentence) : std::runtime_error(sentence), depth_(depth) {}
    int depth() const { return depth_; }

private:
    int depth_;
};

// What the opening of bytes that libarchive recognises as no archive throws.
class NotAnArchive : public ArchiveFailure {
public:
    using ArchiveFailure::ArchiveFailure;
};

// Why a 7z archive read as it comes out of another is not read: it must be
// read by seeking (its directory lies at its end), which only bytes held in
// memory allow.
inline constexpr std::string_view SevenZipAsItComesSentence = "a 7z archive too large to hold inside another, not read";

struct ArchiveMember {
    // As the archive stores it, in UTF-8 where the archive says which
    // characters it holds: a ZIP name not marked UTF-8 and every LZH name
    // are code page 437 (the DOS convention), shown as the screen's glyphs;
    // a ZIP name marked UTF-8 that is not UTF-8 stays the bytes stored. A
    // '\' counts as '/'.
    std::string name;
    bool regularFile;  // a file with bytes of its own: no directory, link or device
    bool encrypted;
    std::optional<std::uint64_t> size;  // as declared
    bool folder = false;  // a folder's own entry
};

// What reading a member into memory came to.
enum class MemberRead {
    Read,
    TooLarge,    // more than the most asked for
    NoRoom,      // the budget refused the room
    Unreadable,  // libarchive cannot give its bytes (words() says why); the archive reads on
};

class ArchiveReader {
public:
    // Over a host file that is seekable. Each opening throws NotAnArchive
    // when libarchive recognises no archive in the bytes, and ArchiveFailure
    // when they cannot be read.
    ArchiveReader(dos::HostFile& file, int depth);
    // Over bytes held in memory, which must outlive the reader.
    ArchiveReader(const HeldBytes& bytes, int depth);
    // Over the member outer has just given, read as it comes, one deeper:
    // first what was read of it already (read), then the rest out of
    // outer, which must outlive the reader and read nothing else meanwhile.
    ArchiveReader(ArchiveReader& outer, HeldBytes read);
    // The same, the reader owning outer.
    explicit ArchiveReader(std::unique_ptr<ArchiveReader> outer);
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;
    ~ArchiveReader();

    // The next member, or nothing at the archive's end. Throws ArchiveFailure,
    // also at the end where members were passed over for their names.
    std::optional<ArchiveMember> next();
    // The bytes of the member next() gave, appended to into; what was read
    // of one that was not Read stays partial. Throws ArchiveFailure.
    MemberRead read(HeldBytes& into, std::uint64_t most, const ArchiveMember& member);
    // libarchive's words for what went wrong last.
    std::string words() const;
    // Among those nested: 1 for the outermost.
    int depth() const { return depth_; }

private:
    struct Source;
    struct ArchiveFree {
        void operator()(archive* handle) const;
    };

    void open(int (*openWith)(archive*, Source&));
    // The next bytes of the member next() gave, for a reader of it, as
    // libarchive unpacks them (all that came before a failure among them):
    // valid until the next pull; none at its end.
    std::span<const char> pull();
    [[noreturn]] void fail();
    // The name bytes of the ZIP member next() has just read the header of,
    // as the archive stores them; none where they cannot be read again.
    std::optional<std::string> storedZipName() const;
    std::string unnamedSentence() const;

    std::unique_ptr<Source> source_;
    std::unique_ptr<archive, ArchiveFree> archive_;
    int depth_;
    // How far libarchive has given the member a reader of it pulls, and
    // what that reader gets next: the zeros of a hole in a sparse member,
    // then the block after it.
    std::int64_t pulledTo_ = 0;
    std::int64_t hole_ = 0;
    std::span<const char> pending_;
    std::unique_ptr<char[]> zeros_;
    // The members passed over because their names cannot be had, and
    // libarchive's words for the first.
    std::size_t unnamed_ = 0;
    std::string unnamedWords_;
};

}  // namespace tarsen::archives
