#pragma once
// The libraries in an archive, nested archives included, in byte order of
// their member paths, as a directory's libraries come, whatever order the
// archive keeps them in. The archive is read once, through: a nested
// archive as it comes out of its outer one, whatever its size, so that a
// nest costs what one reading of its bytes costs. Since a member that comes
// later may come first in the order, what each library gives the reader is
// held until the archive's end (a LibraryDigest: its tables' entries and its
// facts, not its bytes), within a budget of its own; only what does not fit
// there is read again, in further passes.
//
// A member is a library when its name ends in ".qlb" in any letter case,
// and an archive when isArchiveName() says so; an archive's path among its
// siblings is its name and ':', what every path inside it starts with.
// Memory: a nested archive that fits the members' budget is held whole
// while it is read, as the formats that seek (7z, a ZIP's directory) need;
// one that does not is read as it comes. One library at a time is read
// whole beside both budgets, up to its limit.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "archives/Archives.h"
#include "archives/HeldBytes.h"
#include "cli/library/LibraryDigest.h"

namespace tarsen::cli {

struct ArchiveLimits {
    std::uint64_t libraryMost = archives::MostReadWhole;            // a library larger is not read
    std::size_t heldMost = std::size_t{16} << 20;         // the nested archives held whole while read, together
    std::size_t digestsMost = std::size_t{16} << 20;      // what is held of the members until their turn
    int depthMost = 8;                                    // archives inside archives
};

// What a walk hands on: the libraries, and why a member or an archive cannot
// be read. Paths are ARCHIVE:MEMBER, nested ones OUTER:INNER:MEMBER.
class ArchiveVisitor {
public:
    virtual ~ArchiveVisitor() = default;
    // A library read in its turn.
    virtual void library(const std::string& path, const archives::HeldBytes& bytes) = 0;
    // A library read before its turn: what the reader found in it.
    virtual void library(const std::string& path, const LibraryDigest& digest) = 0;
    virtual void failed(const std::string& path, const std::string& sentence) = 0;
};

// How an archive is opened from its start, as often as a walk needs.
class ArchiveOrigin {
public:
    explicit ArchiveOrigin(int depth) : depth_(depth) {}
    virtual ~ArchiveOrigin() = default;
    ArchiveOrigin(const ArchiveOrigin&) = delete;
    ArchiveOrigin& operator=(const ArchiveOrigin&) = delete;

    // Throws ArchiveFailure.
    virtual std::unique_ptr<archives::ArchiveReader> open() const = 0;
    // Among those nested: 1 for the outermost.
    int depth() const { return depth_; }

private:
    int depth_;
};

class HostArchive final : public ArchiveOrigin {
public:
    explicit HostArchive(dos::HostFile& file) : ArchiveOrigin(1), file_(file) {}
    std::unique_ptr<archives::ArchiveReader> open() const override;

private:
    dos::HostFile& file_;
};

// Bytes held in memory: a member read whole, or standard input.
class HeldArchive final : public ArchiveOrigin {
public:
    HeldArchive(const archives::HeldBytes& bytes, int depth) : ArchiveOrigin(depth), bytes_(bytes) {}
    std::unique_ptr<archives::ArchiveReader> open() const override;

private:
    const archives::HeldBytes& bytes_;
};

// The member at index (in the archive's order) of an outer archive, read as
// it comes out of it.
class MemberArchive final : public ArchiveOrigin {
public:
    MemberArchive(const ArchiveOrigin& outer, std::size_t index)
        : ArchiveOrigin(outer.depth() + 1), outer_(outer), index_(index) {}
    std::unique_ptr<archives::ArchiveReader> open() const override;

private:
    const ArchiveOrigin& outer_;
    std::size_t index_;
};

// The sentences for members not read.
inline constexpr std::string_view EncryptedSentence = "encrypted, not read";
inline constexpr std::string_view TooDeepSentence = "more than 8 archives deep, not read";
// An archive read again that does not hold what it did: rewritten meanwhile.
inline constexpr std::string_view ChangedSentence = "damaged archive (its members changed while it was read)";
std::string unreadableSentence(std::string_view words);

// Every library of the archive at path, in order, then the archive's own
// failure, if it has one; only those below the folder below where one is
// given (as MemberMatch spells it). Throws ArchiveFailure for an archive
// outside it that fails meanwhile. budget is the members' (heldMost); the
// digests have one of their own.
void walkArchive(const ArchiveOrigin& origin, const std::string& path, ArchiveVisitor& visitor, archives::MemoryBudget& budget,
                 const ArchiveLimits& limits, std::string_view below = {});

}  // namespace tarsen::cli
