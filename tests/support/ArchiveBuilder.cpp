#include "tests/support/ArchiveBuilder.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>

namespace tarsen::fixtures {

namespace {

// Little-endian fields appended to an archive's bytes.
void put16(Bytes& out, std::uint32_t value) {
    // Bits above the sixteenth are dropped: 0x12345 is written as 45 23.
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}
void put32(Bytes& out, std::uint32_t value) {
    // Low half first, so 0x04034B50 comes out as 50 4B 03 04, the letters PK and two numbers.
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The DOS date and time of 1 January 1980, midnight.
constexpr std::uint16_t DosDate = 0x21;
// A DOS date holds the day in bits 0 to 4, the month from bit 5 and the years since 1980 from bit
// 9, so 0x21 is day 1, month 1, year 0. The date is the high half; the time in the low half is
// zero.
constexpr std::uint32_t DosDateTime = std::uint32_t{DosDate} << 16;

// CRC-16/ARC, LZH's.
std::uint16_t crc16(const Bytes& bytes) {
    std::uint16_t crc = 0;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        // The lowest bit goes first, and the shift binds tighter than the ^: crc is halved, then
        // mixed with 0xA001 if the bit shifted out was 1.
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>(crc & 1 ? crc >> 1 ^ 0xA001 : crc >> 1);
    }
    return crc;
}

// Lets a unique_ptr own the writer, so it is freed when check throws halfway through an archive.
struct WriteFree {
    void operator()(archive* writer) const { archive_write_free(writer); }
};

void check(archive* writer, int status) {
    // The status codes of libarchive are zero or negative, lower meaning worse. Warnings pass, and
    // so do the positive byte counts that archive_write_data returns.
    if (status < ARCHIVE_WARN) throw std::runtime_error(std::string("libarchive: ") + archive_error_string(writer));
}

// The header of a regular member of 1 January 1980, with what shape adds to it.
void writeHeader(archive* writer, const Bytes& name, std::uint64_t size,
                 const std::function<void(archive_entry*)>& shape = {}) {
    const std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname_utf8(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_mtime(entry.get(), 315532800, 0);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
    if (shape) shape(entry.get());
    check(writer, archive_write_header(writer, entry.get()));
}

// count zero bytes handed to write(bytes, size) a mebibyte at a time: a bomb
// needs no memory to make.
template <class Write>
void writeZeros(std::uint64_t count, Write&& write) {
    static const Bytes zeros(std::size_t{1} << 20, '\0');
    for (std::uint64_t written = 0; written < count;) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), count - written));
        write(zeros.data(), piece);
        written += piece;
    }
}

}  // namespace

Bytes dosProgram(std::size_t size) {
    if (size < 32) throw std::invalid_argument("a DOS program of at least 32 bytes");
    Bytes program = "MZ";
    put16(program, static_cast<std::uint32_t>(size % 512));          // bytes in the last page
    put16(program, static_cast<std::uint32_t>((size + 511) / 512));  // pages
    put16(program, 0);                                               // no relocations
    put16(program, 2);                                               // header paragraphs
    program.resize(size, '\0');
    return program;
}

Bytes selfExtracting(const Bytes& program, const Bytes& archive) {
    Bytes moved = archive;
    const auto field32 = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int byte = 3; byte >= 0; --byte)
            value = value << 8 | static_cast<unsigned char>(moved[at + static_cast<std::size_t>(byte)]);
        return value;
    };
    const auto move32 = [&](std::size_t at) {
        Bytes field;
        put32(field, field32(at) + static_cast<std::uint32_t>(program.size()));
        moved.replace(at, 4, field);
    };
    constexpr std::size_t EndSize = 22;
    if (moved.size() >= EndSize && moved.compare(moved.size() - EndSize, 4, "PK\x05\x06") == 0) {
        const std::size_t end = moved.size() - EndSize;
        std::size_t entry = field32(end + 16);
        for (std::size_t left = static_cast<unsigned char>(moved[end + 10]) |
                                static_cast<std::size_t>(static_cast<unsigned char>(moved[end + 11])) << 8;
             left > 0; --left) {
            const auto length16 = [&](std::size_t at) {
                return static_cast<std::size_t>(static_cast<unsigned char>(moved[at])) |
                       static_cast<std::size_t>(static_cast<unsigned char>(moved[at + 1])) << 8;
            };
            const std::size_t next = entry + 46 + length16(entry + 28) + length16(entry + 30) + length16(entry + 32);
            move32(entry + 42);  // the member's local header
            entry = next;
        }
        move32(end + 16);  // the central directory
    }
    return program + moved;
}

std::uint32_t crc32(const Bytes& bytes) {
    // Built on the first call and kept: entry n is the result of passing the byte n through eight
    // single-bit steps.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> entries{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int bit = 0; bit < 8; ++bit) c = c & 1 ? 0xEDB88320 ^ c >> 1 : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    // The register starts with all bits set and is inverted at the end; empty input therefore
    // gives 0.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) crc = table[(crc ^ static_cast<unsigned char>(byte)) & 0xFF] ^ crc >> 8;
    return crc ^ 0xFFFFFFFF;
}

Bytes writtenArchive(WrittenFormat format, const std::vector<MemberBytes>& members, WrittenFilter filter) {
    const std::unique_ptr<archive, WriteFree> writer(archive_write_new());
    archive* const w = writer.get();
    switch (format) {
    case WrittenFormat::Zip: check(w, archive_write_set_format_zip(w)); break;
    case WrittenFormat::StoredZip:
        check(w, archive_write_set_format_zip(w));
        check(w, archive_write_set_format_option(w, "zip", "compression", "store"));
        break;
    case WrittenFormat::SevenZip: check(w, archive_write_set_format_7zip(w)); break;
    case WrittenFormat::Tar: check(w, archive_write_set_format_pax_restricted(w)); break;
    case WrittenFormat::Cpio: check(w, archive_write_set_format_cpio_newc(w)); break;
    case WrittenFormat::Iso9660: check(w, archive_write_set_format_iso9660(w)); break;
    case WrittenFormat::Xar: check(w, archive_write_set_format_xar(w)); break;
    case WrittenFormat::Warc: check(w, archive_write_set_format_warc(w)); break;
    case WrittenFormat::Ar: check(w, archive_write_set_format_ar_bsd(w)); break;
    case WrittenFormat::Raw: check(w, archive_write_set_format_raw(w)); break;
    }
    switch (filter) {
    case WrittenFilter::None: break;
    case WrittenFilter::Gzip: check(w, archive_write_add_filter_gzip(w)); break;
    case WrittenFilter::Bzip2: check(w, archive_write_add_filter_bzip2(w)); break;
    case WrittenFilter::Xz: check(w, archive_write_add_filter_xz(w)); break;
    case WrittenFilter::Zstd: check(w, archive_write_add_filter_zstd(w)); break;
    case WrittenFilter::Lzma: check(w, archive_write_add_filter_lzma(w)); break;
    case WrittenFilter::Lzip: check(w, archive_write_add_filter_lzip(w)); break;
    case WrittenFilter::Compress: check(w, archive_write_add_filter_compress(w)); break;
    case WrittenFilter::Lz4: check(w, archive_write_add_filter_lz4(w)); break;
    }
    Bytes out;
    const auto append = [](archive*, void* client, const void* buffer, std::size_t size) -> la_ssize_t {
        static_cast<Bytes*>(client)->append(static_cast<const char*>(buffer), size);
        return static_cast<la_ssize_t>(size);
    };
    // No padding after the last block: a compressed stream ends where it ends.
    check(w, archive_write_set_bytes_in_last_block(w, 1));
    check(w, archive_write_open(w, &out, nullptr, append, nullptr));
    for (const MemberBytes& member : members) {
        const std::uint64_t size = member.zeros > 0 ? member.zeros : member.bytes.size();
        writeHeader(w, member.name, size);
        if (member.zeros == 0) {
            if (!member.bytes.empty()) check(w, static_cast<int>(archive_write_data(w, member.bytes.data(), size)));
            continue;
        }
        writeZeros(member.zeros, [w](const char* bytes, std::size_t count) {
            if (archive_write_data(w, bytes, count) < 0) check(w, ARCHIVE_FATAL);
        });
    }
    check(w, archive_write_close(w));
    return out;
}

namespace {

// A tar written through filter to write(bytes, count), as it is made.
class StreamedTar {
public:
    using Sink = std::function<void(const char*, std::size_t)>;

    StreamedTar(WrittenFilter filter, Sink sink) : sink_(std::move(sink)), writer_(archive_write_new()) {
        archive* const w = writer_.get();
        check(w, archive_write_set_format_pax_restricted(w));
        if (filter == WrittenFilter::Gzip) check(w, archive_write_add_filter_gzip(w));
        if (filter != WrittenFilter::None && filter != WrittenFilter::Gzip)
            throw std::invalid_argument("a streamed tar is plain or gzipped");
        check(w, archive_write_set_bytes_in_last_block(w, 1));
        const auto forward = [](archive*, void* client, const void* buffer, std::size_t size) -> la_ssize_t {
            static_cast<StreamedTar*>(client)->sink_(static_cast<const char*>(buffer), size);
            return static_cast<la_ssize_t>(size);
        };
        check(w, archive_write_open(w, this, nullptr, forward, nullptr));
    }
    StreamedTar(const StreamedTar&) = delete;
    StreamedTar& operator=(const StreamedTar&) = delete;

    void write(const std::vector<StreamedMember>& members) {
        for (const StreamedMember& member : members) add(member);
        check(writer_.get(), archive_write_close(writer_.get()));
    }

    // One member, the bytes from holeStart to holeEnd a hole.
    void writeSparse(const Bytes& name, const Bytes& bytes, std::size_t holeStart, std::size_t holeEnd) {
        archive* const w = writer_.get();
        writeHeader(w, name, bytes.size(), [&](archive_entry* entry) {
            archive_entry_sparse_add_entry(entry, 0, static_cast<la_int64_t>(holeStart));
            archive_entry_sparse_add_entry(entry, static_cast<la_int64_t>(holeEnd),
                                           static_cast<la_int64_t>(bytes.size() - holeEnd));
        });
        if (archive_write_data(w, bytes.data(), bytes.size()) < 0) check(w, ARCHIVE_FATAL);
        check(w, archive_write_close(w));
    }

    // The bytes a tar of the members takes.
    static std::uint64_t sizeOf(const std::vector<StreamedMember>& members) {
        std::uint64_t size = 0;
        StreamedTar(WrittenFilter::None, [&](const char*, std::size_t count) { size += count; }).write(members);
        return size;
    }

private:
    void add(const StreamedMember& member) {
        archive* const w = writer_.get();
        writeHeader(w, member.name,
                    member.members.empty() ? member.bytes.size() + member.zeros : sizeOf(member.members));
        const auto data = [w](const char* bytes, std::size_t count) {
            if (archive_write_data(w, bytes, count) < 0) check(w, ARCHIVE_FATAL);
        };
        if (!member.members.empty()) return StreamedTar(WrittenFilter::None, data).write(member.members);
        data(member.bytes.data(), member.bytes.size());
        writeZeros(member.zeros, data);
    }

    Sink sink_;
    std::unique_ptr<archive, WriteFree> writer_;
};

}  // namespace

void writeStreamedTar(const std::string& hostPath, const std::vector<StreamedMember>& members, WrittenFilter filter) {
    std::ofstream file(hostPath, std::ios::binary | std::ios::trunc);
    StreamedTar(filter, [&](const char* bytes, std::size_t count) {
        if (!file.write(bytes, static_cast<std::streamsize>(count)))
            throw std::runtime_error("cannot write " + hostPath);
    }).write(members);
}

Bytes tarWithHole(const Bytes& name, const Bytes& bytes, std::size_t holeStart, std::size_t holeEnd) {
    Bytes out;
    StreamedTar tar(WrittenFilter::None, [&](const char* written, std::size_t count) { out.append(written, count); });
    tar.writeSparse(name, bytes, holeStart, holeEnd);
    return out;
}

Bytes zipArchive(const std::vector<ZipMember>& members) {
    Bytes out, directory;
    for (const ZipMember& member : members) {
        // Taken before the local header is appended, since the directory entry has to point at
        // that header's first byte.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint16_t flags = (member.utf8Name ? 0x0800 : 0) | (member.encrypted ? 0x0001 : 0);
        const std::uint32_t crc = crc32(member.bytes);
        const auto size = static_cast<std::uint32_t>(member.bytes.size());
        // Only the uncompressed size can differ from the truth. Three bytes declared as 1000 give
        // the fields 3 and 1000, and the true packed size still leads a reader to the next header.
        const std::uint32_t declared = member.declaredSize.value_or(size);
        // The fields from "version needed" to the name, the same in both headers.
        Bytes fields;
        put16(fields, 20);
        put16(fields, flags);
        put16(fields, member.method);
        put16(fields, 0);
        put16(fields, DosDate);
        put32(fields, crc);
        put32(fields, size);
        put32(fields, declared);
        put16(fields, static_cast<std::uint32_t>(member.name.size()));
        put16(fields, 0);  // no extra field
        put32(out, 0x04034B50);
        // The name is kept out of fields because it follows them at once only here; the directory
        // entry has further fields in between.
        out += fields + member.name + member.bytes;
        put32(directory, 0x02014B50);
        put16(directory, 20);  // made by MS-DOS
        directory += fields;
        put16(directory, 0);  // no comment
        put16(directory, 0);  // disk 0
        put16(directory, 0);  // internal attributes
        put32(directory, 0x20);  // archive bit
        put32(directory, offset);
        directory += member.name;
    }
    // Measured before the directory is appended; the end record needs both where it starts and how
    // long it is.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054B50);
    put16(out, 0);
    put16(out, 0);
    // The same number twice: the entries on this disk and the entries in all, on an archive of one
    // disk.
    put16(out, static_cast<std::uint32_t>(members.size()));
    put16(out, static_cast<std::uint32_t>(members.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

Bytes zipDeclaringSize(Bytes zip, const Bytes& name, std::uint32_t size) {
    // Each header: its signature, where its size and its name's length lie, where its name starts.
    struct Header {
        const char* signature;
        std::size_t size, nameLength, name;
    };
    // A directory entry has two more bytes than a local header ahead of these fields, so size and
    // name length move from 22 and 26 to 24 and 28; its additional fields push the name from 30 to
    // 46.
    for (const Header header : {Header{"PK\x03\x04", 22, 26, 30}, Header{"PK\x01\x02", 24, 28, 46}}) {
        for (std::size_t at = zip.find(header.signature); at != Bytes::npos; at = zip.find(header.signature, at + 4)) {
            // The casts keep bytes of 0x80 and above from turning negative and spoiling the
            // length.
            const std::size_t length = static_cast<unsigned char>(zip[at + header.nameLength]) |
                                       static_cast<unsigned char>(zip[at + header.nameLength + 1]) << 8;
            // Comparing the lengths first keeps a name from matching a longer one that begins with
            // it, such as a.txt and a.txt.bak.
            if (length != name.size() || zip.compare(at + header.name, length, name) != 0) continue;
            // The four bytes are overwritten in place, low byte first, so no offset in the archive
            // moves.
            for (int byte = 0; byte < 4; ++byte)
                zip[at + header.size + byte] = static_cast<char>(size >> (8 * byte) & 0xFF);
        }
    }
    return zip;
}

Bytes zipNestDeclaringGibibytes(const Bytes& library, int levels, int width) {
    const auto numbered = [](char letter, int number, const char* ending) {
        return letter + std::string(number < 10 ? "0" : "") + std::to_string(number) + ending;
    };
    Bytes inner = library;
    for (int level = levels; level >= 1; --level) {
        const bool deepest = level == levels;
        const char letter = deepest ? 'M' : static_cast<char>('A' + level);
        std::vector<MemberBytes> members;
        for (int number = 0; number < width; ++number)
            members.push_back({numbered(letter, number, deepest ? ".QLB" : ".ZIP"), inner});
        inner = writtenArchive(WrittenFormat::Zip, members);
        if (deepest)
            for (const MemberBytes& member : members) inner = zipDeclaringSize(inner, member.name, 0x7FFF'FFF0);
    }
    return inner;
}

Bytes lzhArchive(const std::vector<MemberBytes>& members, int level) {
    Bytes out;
    for (const MemberBytes& member : members) {
        const auto size = static_cast<std::uint32_t>(member.bytes.size());
        const std::uint16_t crc = crc16(member.bytes);
        Bytes header;
        if (level == 2) {
            // The folders in a header of their own, each closed by 0xFF.
            const std::size_t slash = member.name.find_last_of("\\/");
            const Bytes folders = slash == Bytes::npos ? "" : member.name.substr(0, slash + 1);
            const Bytes file = slash == Bytes::npos ? member.name : member.name.substr(slash + 1);
            Bytes extended;
            const auto extension = [&](char type, Bytes data) {
                // The size stands ahead of its header and counts the type byte, the data and the
                // two bytes of the next size: 1 + 2 + the data, so 8 for c.txt.
                put16(extended, static_cast<std::uint32_t>(data.size() + 3));
                extended += type;
                extended += data;
            };
            // The header's CRC first, filled in once the header is whole.
            extension('\x00', Bytes(2, '\0'));
            extension('\x01', file);
            if (!folders.empty()) {
                Bytes marked = folders;
                std::replace_if(marked.begin(), marked.end(), [](char c) { return c == '\\' || c == '/'; }, '\xFF');
                extension('\x02', marked);
            }
            // A next size of zero ends the chain of extended headers.
            put16(extended, 0);
            // The first "next size" stands in the fixed part.
            const Bytes first = extended.substr(0, 2);
            extended.erase(0, 2);
            Bytes fixed = "-lh0-";
            put32(fixed, size);
            put32(fixed, size);
            // Level 2 holds the time as seconds since 1970, where levels 0 and 1 have a DOS date
            // and time.
            put32(fixed, 315532800);
            fixed += '\x20';
            fixed += '\x02';
            put16(fixed, crc);
            fixed += 'M';
            fixed += first;
            // The total includes its own two bytes. For c.txt without a folder it is 2 + 24 fixed
            // + 13 extended = 39.
            put16(header, static_cast<std::uint32_t>(2 + fixed.size() + extended.size()));
            header += fixed + extended;
            // Computed while the CRC field inside the header is still zero, and only then written
            // there; in the other order the field would change its own checksum.
            const std::uint16_t headerCrc = crc16(header);
            const std::size_t crcAt = 2 + fixed.size() + 1;  // after the CRC header's type
            header[crcAt] = static_cast<char>(headerCrc & 0xFF);
            header[crcAt + 1] = static_cast<char>(headerCrc >> 8);
        } else {
            Bytes base = "-lh0-";
            put32(base, size);  // level 1: the extended headers too, of which there are none
            put32(base, size);
            put32(base, DosDateTime);
            base += '\x20';
            base += static_cast<char>(level);
            // One byte for the name's length, and one for the whole of base further down: at level
            // 1 base is 25 bytes and the name, so a name can have at most 230 bytes.
            base += static_cast<char>(member.name.size());
            base += member.name;
            put16(base, crc);
            // Level 1 adds the system letter and a first next size of zero, meaning that no
            // extended headers follow.
            if (level == 1) {
                base += 'M';
                put16(base, 0);
            }
            // The sum wraps at 256 and covers base alone; neither the size byte nor the sum byte
            // put before it is counted in either.
            std::uint8_t sum = 0;
            for (const char byte : base) sum = static_cast<std::uint8_t>(sum + static_cast<unsigned char>(byte));
            header += static_cast<char>(base.size());
            header += static_cast<char>(sum);
            header += base;
        }
        out += header + member.bytes;
    }
    // A zero where the next header's size would stand marks the end of the archive.
    out += '\0';
    return out;
}

Bytes cabArchive(const std::vector<MemberBytes>& members) {
    constexpr std::size_t HeaderSize = 36, FolderSize = 8, BlockMost = 32768;
    Bytes files, data;
    std::uint32_t folderOffset = 0;
    for (const MemberBytes& member : members) {
        put32(files, static_cast<std::uint32_t>(member.bytes.size()));
        // The offset is a position in the folder's unpacked data, not in the cabinet: members of
        // 10 and 5 bytes get 0 and 10.
        put32(files, folderOffset);
        put16(files, 0);  // the first folder
        put16(files, DosDate);
        put16(files, 0);
        put16(files, 0x20);
        files += member.name + '\0';
        folderOffset += static_cast<std::uint32_t>(member.bytes.size());
        data += member.bytes;
    }
    Bytes blocks;
    std::uint16_t blockCount = 0;
    // 70000 bytes make blocks of 32768, 32768 and 4464. The second condition gives a cabinet
    // without data one empty block, so the folder never has a count of zero.
    for (std::size_t at = 0; at < data.size() || blockCount == 0; at += BlockMost, ++blockCount) {
        const Bytes block = data.substr(at, BlockMost);
        put32(blocks, 0);  // no checksum
        // Packed and unpacked size are equal, as nothing is compressed.
        put16(blocks, static_cast<std::uint32_t>(block.size()));
        put16(blocks, static_cast<std::uint32_t>(block.size()));
        blocks += block;
    }
    // The file table begins at 36 + 8 = 44; the data begins after it, which is known only now that
    // the table is built.
    const std::size_t filesOffset = HeaderSize + FolderSize, dataOffset = filesOffset + files.size();
    Bytes out = "MSCF";
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(dataOffset + blocks.size()));
    put32(out, 0);
    put32(out, static_cast<std::uint32_t>(filesOffset));
    put32(out, 0);
    out += '\x03';  // version 1.3
    out += '\x01';
    put16(out, 1);  // one folder
    put16(out, static_cast<std::uint32_t>(members.size()));
    put16(out, 0);  // no flags
    put16(out, 0);
    put16(out, 0);
    // The folder's own eight bytes start here: where its data lies, the number of blocks and the
    // compression.
    put32(out, static_cast<std::uint32_t>(dataOffset));
    put16(out, blockCount);
    put16(out, 0);  // no compression
    return out + files + blocks;
}

Bytes rarArchive(const std::vector<MemberBytes>& members) {
    // A block: its CRC (the low half of the CRC-32 of what follows it), then the rest.
    const auto block = [](const Bytes& rest) {
        Bytes out;
        put16(out, crc32(rest) & 0xFFFF);
        return out + rest;
    };
    Bytes out = "Rar!\x1A\x07";
    // Appended separately, because a string made from a literal stops at its first zero character.
    out += '\0';
    Bytes main;
    main += '\x73';
    put16(main, 0);
    // A block's size counts its CRC as well: 2 for the CRC, 1 type, 2 flags, 2 size and 6 reserved
    // bytes make 13.
    put16(main, 13);
    put16(main, 0);
    put32(main, 0);
    out += block(main);
    for (const MemberBytes& member : members) {
        const auto size = static_cast<std::uint32_t>(member.bytes.size());
        Bytes file;
        file += '\x74';
        put16(file, 0x8000);  // the packed size follows
        // The fixed fields with the CRC take 32 bytes, and the name follows them. The member's
        // data is not counted here, but by the packed size.
        put16(file, static_cast<std::uint32_t>(32 + member.name.size()));
        put32(file, size);
        put32(file, size);
        file += '\0';  // made on MS-DOS
        put32(file, crc32(member.bytes));
        put32(file, DosDateTime);
        file += '\x14';  // version 2.0 unpacks it
        file += '\x30';  // stored
        put16(file, static_cast<std::uint32_t>(member.name.size()));
        put32(file, 0x20);
        file += member.name;
        // The data stays outside the block's CRC; the full CRC-32 among the fields covers it.
        out += block(file) + member.bytes;
    }
    Bytes end;
    end += '\x7B';
    put16(end, 0x4000);
    // Nothing follows the size in the end block: 2 + 1 + 2 + 2 = 7.
    put16(end, 7);
    return out + block(end);
}

}  // namespace tarsen::fixtures
