#include "console/files/Channels.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string_view>

#include "console/files/BlockCache.h"
#include "console/files/HostErrors.h"
#include "console/files/ReplaceFile.h"
#include "console/machine/DosError.h"
#include "console/machine/PrintLayout.h"
#include "host/UniqueFd.h"

namespace dos {

namespace {
// The number indexes channels_ directly, so it is checked against these bounds before any access.
constexpr int LowestChannel = 1;
constexpr int HighestChannel = 255;
// A text value holds at most this many characters.
constexpr std::size_t LongestText = 32767;
// Text reading (Input) ends at this byte even when more follows; Binary treats it as ordinary
// data.
constexpr char EndOfData = 26;

enum class Kind { Disk, Console, Printer, Null };

bool forOutput(FileMode mode) { return mode == FileMode::Output || mode == FileMode::Replace; }

FileIdentity identityOf(const FileStatus& status) { return FileIdentity{status.device, status.inode}; }

// The kind of channel a device's name opens; CON and PRN only take output.
Kind deviceKind(Device device, FileMode mode) {
    if (device == Device::Null) return Kind::Null;
    if (!forOutput(mode)) throw DosError(ErrorNumber::BadFileMode);
    return device == Device::Console ? Kind::Console : Kind::Printer;
}

// The status of what stands at path; none when nothing does.
std::optional<FileStatus> existingStatus(HostCalls& host, const std::string& path) {
    FileStatus status;
    const int error = host.status(path, status);
    if (error == 0) return status;
    if (error != ENOENT) throwHostError(error);
    return std::nullopt;
}
}  // namespace

class Channels::Channel {
public:
    Kind kind = Kind::Disk;
    FileMode mode = FileMode::Input;
    UniqueFd fd;
    FileIdentity identity;
    std::string hostPath;  // the file written or read
    // Replace: the named file whose content the close replaces, and its
    // identity when it exists.
    std::optional<ReplaceFile> replacement;
    std::optional<FileIdentity> targetIdentity;

    std::int64_t position = 0;  // 0-based offset of the next byte read
    BlockCache cache;

    WriteBuffer pending;          // written, not yet handed to the host
    // Together with pending.size() this gives the output position, so a flush moves bytes from one
    // to the other without changing the sum.
    std::int64_t handedOver = 0;  // bytes the host has taken
    int column = 0;             // characters already on the current line
    int width = NoWidth;

    bool isDisk() const { return kind == Kind::Disk; }

    // Input, Binary: the existing file opened for reading.
    void openToRead(HostCalls& host, const std::string& path) {
        if (const int error = host.open(path, OpenMode{}, fd)) throwHostError(error);
        hostPath = path;
    }

    // Output: the file created, or emptied.
    void createOutput(HostCalls& host, const std::string& path) {
        const OpenMode created{.access = OpenMode::Access::Write, .create = true, .truncate = true};
        if (const int error = host.open(path, created, fd)) throwHostError(error, HostActivity::Disk, true);
        hostPath = path;
    }

    // Replace: nothing is created before the close; what Output could not
    // write is refused now, before anything is written to the channel.
    void prepareReplace(HostCalls& host, const std::string& path, const std::optional<FileStatus>& existing) {
        replacement.emplace(host, path, existing);
        if (existing) targetIdentity = identityOf(*existing);
    }

    // What was opened is a regular file, known from now on by its identity.
    void identify(HostCalls& host) {
        FileStatus status;
        if (const int error = host.status(fd.get(), status)) throwHostError(error);
        if (!status.regular()) throw DosError(ErrorNumber::PathFileAccessError);
        identity = identityOf(status);
    }

    // The byte at offset, or -1 past the end.
    int byteAt(HostCalls& host, std::int64_t offset) { return cache.byteAt(host, fd.get(), offset); }

    // Hands everything pending to the host; on failure what was not taken
    // stays pending, so a later flush can still deliver it.
    void flush(HostCalls& host) {
        if (pending.empty()) return;
        std::size_t taken = 0;
        const int failure = host.writeAll(fd.get(), std::string_view(pending.data(), pending.size()), taken);
        // What the host took is in the file now, even when it then failed.
        pending.dropFront(taken);
        handedOver += static_cast<std::int64_t>(taken);
        if (failure != 0) throwHostError(failure);
    }

    // Replace: the content put in the named file's place. A failure leaves
    // every byte pending for the retried close.
    void commitReplace(HostCalls& host) {
        replacement->commit(host, std::string_view(pending.data(), pending.size()));
    }
};

Channels::Channels(DosFileSystem& files, Printer& printer, const std::string& currentDirectory,
                   ToScreen toScreen)
    : files_(files), printer_(printer), toScreen_(std::move(toScreen)) {
    removeStaleReplacements(files_.host(), currentDirectory);
}

// Only Output channels are flushed. An open Replace is dropped uncommitted, and errors are
// swallowed because a destructor must not throw them.
Channels::~Channels() {
    for (const auto& channel : channels_) {
        if (!channel || !channel->isDisk() || channel->mode != FileMode::Output) continue;
        try {
            channel->flush(files_.host());
        } catch (const DosError&) {
            // Nobody is left to hear of it.
        }
    }
}

// The throwing lookup behind the read and write calls: a number out of range and one not open give
// the same error. find answers the same question with null instead.
Channels::Channel& Channels::channel(int number) {
    if (number < LowestChannel || number > HighestChannel || !channels_[number])
        throw DosError(ErrorNumber::BadFileNameOrNumber);
    return *channels_[number];
}

const Channels::Channel* Channels::find(int number) const {
    if (number < LowestChannel || number > HighestChannel) return nullptr;
    return channels_[number].get();
}

bool Channels::isOpen(int number) const { return find(number) != nullptr; }

// Covers both the file a channel has open and the existing file a Replace is going to take the
// place of.
bool Channels::holds(const FileIdentity& identity) const {
    return std::any_of(channels_.begin(), channels_.end(), [&](const auto& open) {
        return open && open->isDisk() && (open->identity == identity || open->targetIdentity == identity);
    });
}

void Channels::open(const Text& name, int number, FileMode mode) {
    if (number < LowestChannel || number > HighestChannel) throw DosError(ErrorNumber::BadFileNameOrNumber);
    if (isOpen(number)) throw DosError(ErrorNumber::FileAlreadyOpen);
    if (name.empty()) throw DosError(ErrorNumber::BadFileName);
    files_.checkPath(name, false);
    auto opened = std::make_unique<Channel>();
    opened->mode = mode;
    if (const auto device = DosFileSystem::deviceNamed(name)) {
        opened->kind = deviceKind(*device, mode);
        channels_[number] = std::move(opened);
        return;
    }
    HostCalls& host = files_.host();
    if (!forOutput(mode)) {
        const DirectoryEntry entry = files_.existingFile(name);
        refuseShared(entry.identity, entry.hostPath, mode);
        opened->openToRead(host, entry.hostPath);
    } else {
        std::string path = files_.pathForCreate(name);
        if (mode == FileMode::Replace) path = replacedPath(host, path);
        const std::optional<FileStatus> existing = existingStatus(host, path);
        if (existing) {
            if (!existing->regular()) throw DosError(ErrorNumber::PathFileAccessError);
            refuseShared(identityOf(*existing), path, mode);
        }
        if (mode == FileMode::Output)
            opened->createOutput(host, path);
        else
            opened->prepareReplace(host, path, existing);
    }
    if (mode != FileMode::Replace) opened->identify(host);
    if (forOutput(mode)) opened->pending.reserve(WriteBufferSize);
    channels_[number] = std::move(opened);
}

void Channels::refuseShared(const FileIdentity& identity, const std::string& path, FileMode mode) const {
    for (const auto& open : channels_) {
        if (!open || !open->isDisk()) continue;
        // The path comparison catches a Replace opened while its file did not exist: it holds no
        // targetIdentity, yet the file may have appeared since.
        const bool same = open->identity == identity || open->targetIdentity == identity ||
                          (open->replacement && open->replacement->path() == path);
        // Any number of readers may share a file; one writer on either side is enough to refuse.
        if (same && (forOutput(mode) || forOutput(open->mode))) throw DosError(ErrorNumber::FileAlreadyOpen);
    }
}

void Channels::close(int number) {
    if (!isOpen(number)) return;
    Channel& open = *channels_[number];
    HostCalls& host = files_.host();
    // A failure here leaves the channel as it was, for the retried close.
    if (open.isDisk() && open.mode == FileMode::Replace) {
        open.commitReplace(host);
        channels_[number].reset();
        return;
    }
    if (open.isDisk() && open.mode == FileMode::Output) open.flush(host);
    // From here on the channel goes, whatever the host reports.
    const std::unique_ptr<Channel> closing = std::move(channels_[number]);
    if (!closing->isDisk()) return;
    const int failure = host.close(closing->fd);
    if (failure != 0 && closing->mode == FileMode::Output) throwHostError(failure);
}

void Channels::closeAll() {
    std::optional<DosError> first;
    HostCalls& host = files_.host();
    for (auto& open : channels_) {
        if (!open || !open->isDisk()) continue;
        if (open->mode == FileMode::Replace) continue;  // never committed
        try {
            if (open->mode == FileMode::Output) open->flush(host);
        } catch (const DosError& error) {
            if (!first) first = error;
        }
        const int failure = host.close(open->fd);
        if (failure != 0 && open->mode == FileMode::Output && !first) first = DosError(dosErrorNumber(failure));
    }
    for (auto& open : channels_) open.reset();
    try {
        printer_.endJob();
    } catch (const DosError& error) {
        if (!first) first = error;
    }
    if (first) throw *first;
}

// For the bytes AB CR LF CD read from 0, the result is AB and the position becomes 4. CR, LF and
// CR LF each end a line, and a last line without an ending is returned as it stands.
Text Channels::readLine(int number) {
    Channel& open = channel(number);
    if (open.kind == Kind::Null) throw DosError(ErrorNumber::InputPastEndOfFile);
    if (!open.isDisk() || open.mode != FileMode::Input) throw DosError(ErrorNumber::BadFileMode);
    HostCalls& host = files_.host();
    const int firstByte = open.byteAt(host, open.position);
    // Tested before the loop to tell the end of the data from an empty line, which is returned as
    // empty text.
    if (firstByte < 0 || firstByte == EndOfData) throw DosError(ErrorNumber::InputPastEndOfFile);
    Text line;
    std::int64_t offset = open.position;
    for (;;) {
        const std::string_view rest = open.cache.from(host, open.fd.get(), offset);
        if (rest.empty()) break;
        const std::size_t stop = rest.find_first_of(std::string_view("\r\n\x1a", 3));
        const std::size_t end = stop == std::string_view::npos ? rest.size() : stop;
        // Thrown while open.position is still at the start of the line, so a failed call consumes
        // nothing.
        if (line.size() + end > LongestText) throw DosError(ErrorNumber::OutOfStringSpace);
        line.append(rest.substr(0, end));
        offset += static_cast<std::int64_t>(end);
        if (stop == std::string_view::npos) continue;
        if (rest[stop] == '\r') {
            ++offset;
            // Looked up by offset rather than in rest, because the LF may be the first byte of the
            // next block. The lookup may also invalidate rest, which is not used after it.
            if (open.byteAt(host, offset) == '\n') ++offset;
        } else if (rest[stop] == '\n') {
            ++offset;  // a line of this host's own text files
        }
        // At the end-of-data byte the offset stays on it, so the next call reports the end of the
        // file.
        break;
    }
    open.position = offset;
    return line;
}

// Devices take the text directly. For disk output the text is laid out twice from the same column:
// once to count its bytes, once to write them into space of exactly that size, so both sinks must
// agree on every piece, with a newline being the two bytes CR LF.
void Channels::writeText(int number, const Text& text, Ending ending) {
    Channel& open = channel(number);
    switch (open.kind) {
    case Kind::Console:
        toScreen_(text, ending);
        return;
    case Kind::Printer:
        printer_.print(text, ending);
        return;
    case Kind::Null:
        return;
    case Kind::Disk:
        break;
    }
    if (!forOutput(open.mode)) throw DosError(ErrorNumber::BadFileMode);
    const PrintLine line{open.width == NoWidth ? PrintLine::NoEnd : open.width, PrintLine::Wrap::Never};
    struct Counted {
        std::size_t size = 0;
        void characters(std::string_view piece) { size += piece.size(); }
        void newline() { size += 2; }
        void blanks(int count) { size += static_cast<std::size_t>(count); }
    } counted;
    layOut(line, open.column, text, ending, counted);
    // Earlier output goes to the host first, so that a failure there leaves
    // this text unwritten and the retried write puts it down once.
    // A Replace keeps all of it for the close.
    if (open.mode != FileMode::Replace && !open.pending.empty() &&
        open.pending.size() + counted.size > WriteBufferSize)
        open.flush(files_.host());
    // Appended in place: a long listing costs no allocation per line.
    struct InPlace {
        char* out;
        void characters(std::string_view piece) { out = put(out, piece); }
        void newline() { out = put(out, "\r\n"); }
        void blanks(int count) { out = std::fill_n(out, count, ' '); }
    } inPlace{open.pending.extend(counted.size)};
    // The column advances only here, after the flush that could throw, so a retried write is laid
    // out exactly as the first attempt was.
    open.column = layOut(line, open.column, text, ending, inPlace);
}

Channels::LineWriter Channels::lineWriter(int number) {
    Channel& open = channel(number);
    // Only a disk channel opened for reading is refused; devices pass, and the writer is told by
    // the isDisk flag which sort it has.
    if (open.isDisk() && !forOutput(open.mode)) throw DosError(ErrorNumber::BadFileMode);
    return LineWriter(*this, number, open.isDisk(), open.pending, open.column, open.width);
}

void Channels::LineWriter::writeAsText(std::string_view indent, std::string_view text) {
    // Passing through writeText by number gives the line the same device choice, width handling
    // and flushing as any other text.
    channels_.writeText(number_, Text(indent).append(text), Ending::Newline);
}

// Accepts 1 up to NoWidth, the latter lifting the limit. The column already reached is kept, so
// the new width applies from the middle of a line.
void Channels::setWidth(int number, int width) {
    Channel& open = channel(number);
    if (width < 1 || width > NoWidth) throw DosError(ErrorNumber::IllegalFunctionCall);
    open.width = width;
}

// The result has exactly length bytes, zero-filled where the file ends, and the position moves by
// the full length regardless. In a 10-byte file, position 9 with length 4 gives 2 bytes and 2
// zeros and leaves the offset at 12.
Text Channels::readRecord(int number, std::optional<std::int32_t> position, int length) {
    Channel& open = channel(number);
    if (length < 0) throw DosError(ErrorNumber::IllegalFunctionCall);
    if (position && *position < 1) throw DosError(ErrorNumber::BadRecordNumber);
    if (open.kind == Kind::Null) return Text(static_cast<std::size_t>(length), '\0');
    if (!open.isDisk() || open.mode != FileMode::Binary) throw DosError(ErrorNumber::BadFileMode);
    const std::int64_t offset = position ? *position - 1 : open.position;
    Text record(static_cast<std::size_t>(length), '\0');
    open.cache.read(files_.host(), open.fd.get(), offset, record.size(), record.data());
    open.position = offset + length;
    return record;
}

// Unlike readRecord, the result shrinks to what was there, and the position moves only by what is
// returned. In Input mode, AB, byte 26, CD read with count 5 gives AB and stops on the 26, so the
// next call returns nothing.
Text Channels::readBytes(int number, int count) {
    Channel& open = channel(number);
    if (count < 0) throw DosError(ErrorNumber::IllegalFunctionCall);
    if (open.kind == Kind::Null) return Text();
    if (!open.isDisk() || forOutput(open.mode)) throw DosError(ErrorNumber::BadFileMode);
    Text bytes(static_cast<std::size_t>(count), '\0');
    bytes.resize(open.cache.read(files_.host(), open.fd.get(), open.position, bytes.size(), bytes.data()));
    if (open.mode == FileMode::Input) {
        const std::size_t end = bytes.find(EndOfData);
        if (end != Text::npos) bytes.resize(end);
    }
    open.position += static_cast<std::int64_t>(bytes.size());
    return bytes;
}

std::size_t Channels::readAt(int number, std::int32_t position, std::span<char> into) {
    Channel& open = channel(number);
    if (position < 1) throw DosError(ErrorNumber::BadRecordNumber);
    if (open.kind == Kind::Null) return 0;
    if (!open.isDisk() || open.mode != FileMode::Binary) throw DosError(ErrorNumber::BadFileMode);
    const std::int64_t offset = position - 1;
    std::size_t done = 0;
    if (const int error = files_.host().readAllAt(open.fd.get(), into, offset, done)) throwHostError(error);
    open.position = offset + static_cast<std::int64_t>(done);
    return done;
}

// With 512 bytes handed over and 20 pending, the next byte written is number 533. Devices report
// 1, and a position too large for the 32-bit result is an error rather than a wrapped value.
std::int32_t Channels::position(int number) {
    Channel& open = channel(number);
    if (!open.isDisk()) return 1;
    const std::int64_t next =
        (forOutput(open.mode) ? open.handedOver + static_cast<std::int64_t>(open.pending.size()) : open.position) + 1;
    if (next > INT32_MAX) throw DosError(ErrorNumber::BadRecordNumber);
    return static_cast<std::int32_t>(next);
}

// A position past the end is accepted; later reads simply find no bytes there. On devices a valid
// position is ignored.
void Channels::seek(int number, std::int32_t position) {
    Channel& open = channel(number);
    if (position < 1) throw DosError(ErrorNumber::BadRecordNumber);
    if (!open.isDisk()) return;
    if (forOutput(open.mode)) throw DosError(ErrorNumber::BadFileMode);
    open.position = position - 1;
}

// For Input this is the same test readLine starts with, so a loop that checks it first does not
// run into the end-of-file error. Looking at the byte does not move the position.
bool Channels::atEnd(int number) {
    Channel& open = channel(number);
    if (open.kind == Kind::Null) return true;
    if (!open.isDisk() || forOutput(open.mode)) throw DosError(ErrorNumber::BadFileMode);
    const int next = open.byteAt(files_.host(), open.position);
    return next < 0 || (open.mode == FileMode::Input && next == EndOfData);
}

}  // namespace dos
