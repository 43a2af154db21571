#include "archives/Archives.h"

#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <system_error>
#include <variant>

#include "archives/LibArchive.h"
#include "text/TextBytes.h"

namespace tarsen::archives {

namespace {

// The bytes read at a time: from a host file, and out of a member.
constexpr std::size_t BlockSize = 64 * 1024;

// An MZ header: its signature, and the offsets of the bytes in its last
// page of 512 (0 for a whole page) and of the count of its pages.
constexpr std::string_view ExecutableSignature = "MZ";
constexpr std::size_t LastPageBytesAt = 2;
constexpr std::size_t PagesAt = 4;
constexpr std::int64_t PageSize = 512;

// libarchive converts names into the calling thread's character set: UTF-8
// while it works for us, whatever the program's own locale.
class Utf8Names {
public:
    Utf8Names() : previous_(::uselocale(locale())) {}
    ~Utf8Names() { ::uselocale(previous_); }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    static locale_t locale() {
        struct Held {
            locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
            ~Held() {
                if (locale) ::freelocale(locale);
            }
        };
        static const Held held;
        return held.locale ? held.locale : LC_GLOBAL_LOCALE;
    }

    locale_t previous_;
};

// A ZIP local file header: its signature, and the offsets of the lengths of
// the name and of the extra field that follow its fixed part.
constexpr std::string_view LocalHeaderSignature = "PK\x03\x04";
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t NameLengthAt = 26;
constexpr std::size_t ExtraLengthAt = 28;
constexpr std::size_t MostFieldLength = 0xFFFF;

std::size_t littleEndian16(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t offset) {
        return static_cast<std::size_t>(static_cast<unsigned char>(bytes[offset]));
    };
    return byte(at) | byte(at + 1) << 8;
}

// The name of the local header that ends, with its name and extra field, where
// before does: the nearest one to the end whose lengths reach it exactly.
std::optional<std::string> nameOfHeaderEndingAt(std::string_view before) {
    for (std::size_t at = before.size() >= LocalHeaderSize ? before.size() - LocalHeaderSize + 1 : 0; at-- > 0;) {
        if (before.substr(at, LocalHeaderSignature.size()) != LocalHeaderSignature) continue;
        const std::size_t nameLength = littleEndian16(before, at + NameLengthAt);
        if (at + LocalHeaderSize + nameLength + littleEndian16(before, at + ExtraLengthAt) == before.size())
            return std::string(before.substr(at + LocalHeaderSize, nameLength));
    }
    return std::nullopt;
}

}  // namespace

bool isArchiveName(std::string_view name) {
    return std::ranges::any_of(archiveNameEndings(),
                               [&](std::string_view ending) { return dos::endsWithIgnoringCase(name, ending); });
}

bool isExecutableName(std::string_view name) { return dos::endsWithIgnoringCase(name, ".exe"); }

std::optional<std::int64_t> programEnd(std::string_view header) {
    if (header.size() < ExecutableHeaderSize || !header.starts_with(ExecutableSignature)) return std::nullopt;
    const auto pages = static_cast<std::int64_t>(littleEndian16(header, PagesAt));
    const auto lastPageBytes = static_cast<std::int64_t>(littleEndian16(header, LastPageBytesAt));
    return pages * PageSize - (lastPageBytes == 0 ? 0 : PageSize - lastPageBytes);
}

ReaderVersion readerVersion() {
    const LibArchive& api = libArchive();
    ReaderVersion version{api.archive_version_string(), {}};
    for (const std::string_view lacking : api.supports.lacking) version.lacking.emplace_back(lacking);
    return version;
}

// Where the archive's bytes come from, and the fault of that source that
// broke off a read, raised again once libarchive has returned: a callback
// never lets an exception through libarchive.
struct ArchiveReader::Source {
    // A host file, read a block at a time; a block read is read again from
    // memory, as libarchive does when it looks for an archive's signatures.
    struct HostBytes {
        HostBytes(dos::HostFile& hostFile)
            : file(hostFile),
              size(hostFile.size()),
              room(static_cast<std::size_t>(std::clamp<std::int64_t>(size, 1, BlockSize))),
              buffer(std::make_unique_for_overwrite<char[]>(room)) {}
        dos::HostFile& file;
        std::int64_t size;
        std::size_t room;
        std::unique_ptr<char[]> buffer;
        std::int64_t offset = 0;  // where libarchive reads next
        std::int64_t start = 0;   // the buffer's offset
        std::size_t held = 0;     // bytes in the buffer
    };
    struct MemoryBytes {
        const HeldBytes& bytes;
        std::uint64_t offset = 0;
    };
    // What was read of the member already, then the rest as outer pulls it.
    struct OuterMember {
        ArchiveReader& outer;
        std::unique_ptr<ArchiveReader> owned;  // outer, where the reader owns it
        HeldBytes read;
        std::uint64_t offset = 0;  // in read
    };
    std::variant<HostBytes, MemoryBytes, OuterMember> from;
    std::exception_ptr fault;

    la_ssize_t read(const void** buffer) {
        if (auto* host = std::get_if<HostBytes>(&from)) {
            if (host->offset < host->start || host->offset >= host->start + static_cast<std::int64_t>(host->held)) {
                if (host->offset >= host->size) return 0;
                const auto want = static_cast<std::size_t>(
                    std::min<std::int64_t>(static_cast<std::int64_t>(host->room), host->size - host->offset));
                host->start = host->offset;
                host->held = host->file.readAt(host->offset, {host->buffer.get(), want});
            }
            const auto skipped = static_cast<std::size_t>(host->offset - host->start);
            *buffer = host->buffer.get() + skipped;
            host->offset += static_cast<std::int64_t>(host->held - skipped);
            return static_cast<la_ssize_t>(host->held - skipped);
        }
        if (auto* memory = std::get_if<MemoryBytes>(&from)) {
            const std::span<const char> piece = memory->bytes.piece(memory->offset);
            memory->offset += piece.size();
            *buffer = piece.data();
            return static_cast<la_ssize_t>(piece.size());
        }
        auto& member = std::get<OuterMember>(from);
        std::span<const char> block = member.read.piece(member.offset);
        member.offset += block.size();
        if (block.empty()) {
            // Where the outer archive fails, the member's bytes end there:
            // what came before is read, and the outer's failure is raised
            // where the reader fails for the want of the rest.
            try {
                block = member.outer.pull();
            } catch (const ArchiveFailure&) {
                fault = std::current_exception();
                return 0;
            }
        }
        *buffer = block.data();
        return static_cast<la_ssize_t>(block.size());
    }

    la_int64_t seek(la_int64_t offset, int whence) {
        const auto place = [&](std::int64_t current, std::int64_t end) {
            const std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? current : end;
            return std::clamp<std::int64_t>(base + offset, 0, end);
        };
        if (auto* host = std::get_if<HostBytes>(&from)) return host->offset = place(host->offset, host->size);
        auto& memory = std::get<MemoryBytes>(from);
        memory.offset = static_cast<std::uint64_t>(
            place(static_cast<std::int64_t>(memory.offset), static_cast<std::int64_t>(memory.bytes.size())));
        return static_cast<la_int64_t>(memory.offset);
    }

    static la_ssize_t readCallback(archive* handle, void* client, const void** buffer) {
        auto& source = *static_cast<Source*>(client);
        try {
            return source.read(buffer);
        } catch (...) {
            source.fault = std::current_exception();
            libArchive().archive_set_error(handle, EIO, "the source failed");
            return ARCHIVE_FATAL;
        }
    }
    static la_int64_t seekCallback(archive*, void* client, la_int64_t offset, int whence) {
        return static_cast<Source*>(client)->seek(offset, whence);
    }
};

void ArchiveReader::ArchiveFree::operator()(archive* handle) const { libArchive().archive_read_free(handle); }

ArchiveReader::ArchiveReader(dos::HostFile& file, int depth) : depth_(depth) {
    source_ = std::make_unique<Source>(Source{Source::HostBytes(file), nullptr});
    open([](archive* handle, Source&) {
        return libArchive().archive_read_set_seek_callback(handle, Source::seekCallback);
    });
}

ArchiveReader::ArchiveReader(const HeldBytes& bytes, int depth) : depth_(depth) {
    source_ = std::make_unique<Source>(Source{Source::MemoryBytes{bytes}, nullptr});
    open([](archive* handle, Source&) {
        return libArchive().archive_read_set_seek_callback(handle, Source::seekCallback);
    });
}

ArchiveReader::ArchiveReader(ArchiveReader& outer, HeldBytes read) : depth_(outer.depth_ + 1) {
    source_ = std::make_unique<Source>(Source{Source::OuterMember{outer, nullptr, std::move(read)}, nullptr});
    open([](archive*, Source&) { return ARCHIVE_OK; });
}

ArchiveReader::ArchiveReader(std::unique_ptr<ArchiveReader> outer) : depth_(outer->depth_ + 1) {
    ArchiveReader& borrowed = *outer;
    source_ = std::make_unique<Source>(Source{Source::OuterMember{borrowed, std::move(outer), HeldBytes()}, nullptr});
    open([](archive*, Source&) { return ARCHIVE_OK; });
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::open(int (*openWith)(archive*, Source&)) {
    const LibArchive* loaded = nullptr;
    try {
        loaded = &libArchive();
    } catch (const std::runtime_error& unloaded) {
        throw ArchiveFailure(depth_, unloaded.what());
    }
    const LibArchive& api = *loaded;
    const Utf8Names names;
    archive_.reset(api.archive_read_new());
    if (!archive_) throw std::bad_alloc();
    archive* const handle = archive_.get();
    for (const ReadSupport& support : api.supports.read)
        if (support.support(handle) < ARCHIVE_WARN) fail();
    // The DOS convention for the names that do not say their characters.
    if (api.archive_read_set_options(handle, "zip:hdrcharset=CP437,lha:hdrcharset=CP437") < ARCHIVE_WARN ||
        api.archive_read_set_callback_data(handle, source_.get()) != ARCHIVE_OK ||
        api.archive_read_set_read_callback(handle, Source::readCallback) != ARCHIVE_OK ||
        openWith(handle, *source_) != ARCHIVE_OK)
        fail();
    if (api.archive_read_open1(handle) == ARCHIVE_OK) return;
    if (!source_->fault && api.archive_errno(handle) != ENOMEM)
        throw NotAnArchive(depth_, "damaged archive (" + words() + ")");
    fail();
}

void ArchiveReader::fail() {
    if (source_->fault) {
        const std::exception_ptr fault = std::exchange(source_->fault, nullptr);
        try {
            std::rethrow_exception(fault);
        } catch (const std::system_error& host) {
            throw ArchiveFailure(depth_, host.code().message());
        }
    }
    const LibArchive& api = libArchive();
    if (api.archive_errno(archive_.get()) == ENOMEM) throw std::bad_alloc();
    if (std::holds_alternative<Source::OuterMember>(source_->from) &&
        api.archive_format(archive_.get()) == ARCHIVE_FORMAT_7ZIP)
        throw ArchiveFailure(depth_, std::string(SevenZipAsItComesSentence));
    throw ArchiveFailure(depth_, "damaged archive (" + words() + ")");
}

std::optional<ArchiveMember> ArchiveReader::next() {
    pulledTo_ = 0;
    hole_ = 0;
    pending_ = {};
    const LibArchive& api = libArchive();
    const Utf8Names names;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = api.archive_read_next_header(archive_.get(), &entry);
        if (status == ARCHIVE_EOF) {
            if (unnamed_ > 0) throw ArchiveFailure(depth_, unnamedSentence());
            return std::nullopt;
        }
        // A header that cannot be read ends the archive, even where libarchive
        // would look on for one further.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) fail();
        const char* path = api.archive_entry_pathname(entry);
        if (!path) path = api.archive_entry_pathname_utf8(entry);
        // A name libarchive refuses to convert (a ZIP's marked UTF-8 that is
        // not) is the bytes the archive stores; a member whose name cannot be
        // had is passed over, and told at the archive's end.
        std::optional<std::string> name = path ? path : "";
        if (!path && status == ARCHIVE_WARN) name = storedZipName();
        if (!name) {
            if (unnamed_++ == 0) unnamedWords_ = words();
            continue;
        }
        ArchiveMember member{
            std::move(*name), api.archive_entry_filetype(entry) == AE_IFREG && !api.archive_entry_hardlink(entry),
            api.archive_entry_is_data_encrypted(entry) != 0 || api.archive_entry_is_metadata_encrypted(entry) != 0,
            std::nullopt, api.archive_entry_filetype(entry) == AE_IFDIR};
        std::replace(member.name.begin(), member.name.end(), '\\', '/');
        if (api.archive_entry_size_is_set(entry))
            member.size = static_cast<std::uint64_t>(api.archive_entry_size(entry));
        return member;
    }
}

std::string ArchiveReader::unnamedSentence() const {
    const std::string members =
        unnamed_ == 1 ? "a member whose name" : std::to_string(unnamed_) + " members whose names";
    return members + " cannot be read, not read (" + unnamedWords_ + ")";
}

MemberRead ArchiveReader::read(HeldBytes& into, std::uint64_t most, const ArchiveMember& member) {
    const Utf8Names names;
    for (;;) {
        // How many more were declared; unknown once more came than that.
        std::optional<std::uint64_t> coming;
        if (member.size && into.size() <= *member.size) coming = *member.size - into.size();
        // Where all that was declared has come, one byte more shows whether more comes.
        char probe;
        const std::span<char> room = coming == 0 ? std::span<char>(&probe, 1) : into.room(coming);
        if (room.empty()) return MemberRead::NoRoom;
        // No more than one byte past the most, which makes it too large.
        const std::uint64_t left = most - into.size();
        const std::size_t want = left < room.size() ? static_cast<std::size_t>(left) + 1 : room.size();
        const la_ssize_t got = libArchive().archive_read_data(archive_.get(), room.data(), want);
        if (got == 0) return MemberRead::Read;
        if (got == ARCHIVE_FATAL) fail();
        if (got < 0) return MemberRead::Unreadable;
        if (room.data() == &probe) {
            if (!into.append(room.first(1))) return MemberRead::NoRoom;
        } else {
            into.commit(static_cast<std::size_t>(got));
        }
        if (into.size() > most) return MemberRead::TooLarge;
    }
}

std::string ArchiveReader::words() const {
    const char* words = libArchive().archive_error_string(archive_.get());
    return words ? words : "no reason given";
}

// The header was read from the archive's own bytes (no filter between) and
// ended where the reading stands; those bytes are read again from the file or
// memory they lie in.
std::optional<std::string> ArchiveReader::storedZipName() const {
    const LibArchive& api = libArchive();
    archive* const handle = archive_.get();
    if ((api.archive_format(handle) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_ZIP ||
        api.archive_filter_count(handle) != 1)
        return std::nullopt;
    const std::int64_t end = api.archive_filter_bytes(handle, 0);
    if (end < static_cast<std::int64_t>(LocalHeaderSize)) return std::nullopt;
    const auto length = static_cast<std::size_t>(std::min<std::int64_t>(end, LocalHeaderSize + 2 * MostFieldLength));
    std::string before(length, '\0');
    std::size_t got = 0;
    if (auto* host = std::get_if<Source::HostBytes>(&source_->from)) {
        try {
            got = host->file.readAt(end - static_cast<std::int64_t>(length), before);
        } catch (const std::system_error& failure) {
            throw ArchiveFailure(depth_, failure.code().message());
        }
    } else if (auto* memory = std::get_if<Source::MemoryBytes>(&source_->from)) {
        got = memory->bytes.copy(static_cast<std::uint64_t>(end) - length, before);
    } else {
        return std::nullopt;  // read as they came out of an outer archive
    }
    if (got != length) return std::nullopt;
    return nameOfHeaderEndingAt(before);
}

std::span<const char> ArchiveReader::pull() {
    for (;;) {
        if (hole_ > 0) {
            if (!zeros_) zeros_ = std::make_unique<char[]>(BlockSize);
            const auto count = static_cast<std::size_t>(std::min<std::int64_t>(hole_, BlockSize));
            hole_ -= static_cast<std::int64_t>(count);
            return {zeros_.get(), count};
        }
        if (!pending_.empty()) return std::exchange(pending_, {});
        const Utf8Names names;
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int status = libArchive().archive_read_data_block(archive_.get(), &block, &size, &offset);
        if (status == ARCHIVE_EOF) return {};
        // A member that cannot be read is the end of what it holds, as damage.
        if (status != ARCHIVE_OK) fail();
        // A block after a hole in a sparse member: the hole's zeros first.
        hole_ = std::max<std::int64_t>(0, offset - pulledTo_);
        pulledTo_ = std::max<std::int64_t>(pulledTo_, offset + static_cast<std::int64_t>(size));
        pending_ = {static_cast<const char*>(block), size};
    }
}

}  // namespace tarsen::archives
