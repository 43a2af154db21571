#pragma once
// Archives for the tests, made in memory: by libarchive's writer for the
// formats it writes (ZIP, 7z, tar with or without a compression, cpio, ISO
// 9660), and by small writers of our own for what it cannot write or would
// write otherwise: a ZIP whose members are stored with exactly the name
// bytes, flags and sizes given (code page 437 names without the UTF-8 mark,
// a member marked encrypted, a size that lies), LZH (-lh0-, stored, header
// levels 0, 1 and 2), CAB (uncompressed) and RAR 4 (stored).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {

struct MemberBytes {
    Bytes name;  // the name's stored bytes
    Bytes bytes;
    // When more than zero, the member is this many zero bytes instead (an
    // archive writes them as they come: a bomb needs no memory to make).
    std::uint64_t zeros = 0;
};

// Raw: the one member's bytes alone, to be compressed by a filter.
enum class WrittenFormat { Zip, StoredZip, SevenZip, Tar, Cpio, Iso9660, Xar, Warc, Ar, Raw };
enum class WrittenFilter { None, Gzip, Bzip2, Xz, Zstd, Lzma, Lzip, Compress, Lz4 };

// Written by libarchive, in the order given; names as UTF-8. A ZIP's
// members are deflated (at the default level), a StoredZip's stored.
Bytes writtenArchive(WrittenFormat format, const std::vector<MemberBytes>& members,
                     WrittenFilter filter = WrittenFilter::None);

// A member of an archive written as it is made, for archives far larger
// than memory: its bytes, then zeros bytes of zero; or, where it has members,
// a tar of them, itself written as it is made.
struct StreamedMember {
    Bytes name;
    Bytes bytes;
    std::uint64_t zeros = 0;
    std::vector<StreamedMember> members;
};

// A tar of the members into the file at hostPath, through filter.
void writeStreamedTar(const std::string& hostPath, const std::vector<StreamedMember>& members,
                      WrittenFilter filter = WrittenFilter::None);

// A tar of one member stored sparse: its bytes from holeStart to holeEnd,
// which must be zeros, kept as a hole.
Bytes tarWithHole(const Bytes& name, const Bytes& bytes, std::size_t holeStart, std::size_t holeEnd);

// A ZIP member written byte for byte as told.
struct ZipMember {
    Bytes name;
    Bytes bytes;
    bool utf8Name = false;  // general-purpose flag bit 11
    bool encrypted = false;  // flag bit 0; the bytes stay as they are
    std::uint16_t method = 0;  // 0 stored; any other number for bytes that are not
    std::optional<std::uint32_t> declaredSize = std::nullopt;  // the uncompressed size in both headers, to lie
};
Bytes zipArchive(const std::vector<ZipMember>& members);

// The ZIP with the uncompressed size of every member of that name changed
// to size, in its local header and the central directory: a member that lies
// about how large it is.
Bytes zipDeclaringSize(Bytes zip, const Bytes& name, std::uint32_t size);

// ZIPs nested levels deep, width in each: B00.ZIP, B01.ZIP, ... each holding
// C00.ZIP, C01.ZIP, ... and so on, the deepest holding width copies of
// library, M00.QLB, M01.QLB, ..., each declaring 2 GiB. A bomb of
// width^levels members, a few KB in all (65,536 in 19 KB: 4 levels of 16).
Bytes zipNestDeclaringGibibytes(const Bytes& library, int levels, int width);

// LZH, every member stored (-lh0-) under the header level given (0, 1 or
// 2), names as their bytes ('\' between folders in levels 0 and 1).
Bytes lzhArchive(const std::vector<MemberBytes>& members, int level);

// A cabinet of one uncompressed folder.
Bytes cabArchive(const std::vector<MemberBytes>& members);

// RAR 4, every member stored.
Bytes rarArchive(const std::vector<MemberBytes>& members);

// A DOS program of size bytes (at least 32) that does nothing: an MZ header
// declaring exactly those bytes, then zeros.
Bytes dosProgram(std::size_t size);

// A self-extracting archive: the program, then the archive after it. A ZIP
// (its end record without a comment) has its offsets moved by the
// program's size, as `zip -A` adjusts them, so that they count from the
// file's start; any other archive follows as it is.
Bytes selfExtracting(const Bytes& program, const Bytes& archive);

// The CRC-32 of ZIP, gzip and PNG.
std::uint32_t crc32(const Bytes& bytes);

}  // namespace tarsen::fixtures
