#pragma once
// The numbered file channels: disk files, CON, PRN/LPT1 and NUL.
//
// Small disk reads go through a block cache per channel, so reading a file
// field by field costs no system call per field and seeks are free; a large
// read at a position goes straight into the caller's buffer. Writes are
// buffered and a host failure is reported (as its DOS number) at the write or
// close that meets it. Failures throw DosError.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/files/DosFileSystem.h"
#include "console/files/FileMode.h"
#include "console/files/Printer.h"
#include "console/files/WriteBuffer.h"
#include "console/machine/Text.h"

namespace dos {

class Channels {
    class Channel;  // one open channel
    static constexpr int NoWidth = 255;
    // Writes are handed to the host in pieces of about this size; the buffer
    // is allocated once, when the channel opens.
    static constexpr std::size_t WriteBufferSize = 256 * 1024;

public:
    // Where CON's output goes: PrintText, onto the screen.
    using ToScreen = std::function<void(const Text& text, Ending ending)>;

    // Removes from the current directory what an earlier run, killed in the
    // middle of a Replace's close, left of its new file (once it is a minute
    // old and no other program still writes it).
    Channels(DosFileSystem& files, Printer& printer, const std::string& currentDirectory, ToScreen toScreen);
    // Program end, break or a crash caught at the top: output is flushed as far
    // as it goes, files are closed, and no Replace file is committed.
    ~Channels();
    Channels(const Channels&) = delete;
    Channels& operator=(const Channels&) = delete;

    // Channels are 1-255 (else BadFileNameOrNumber). A channel already in use:
    // FileAlreadyOpen. Input: the file must exist (FileNotFound; missing
    // directory PathNotFound). Output: created, old contents discarded.
    // Binary: an existing file read anywhere.
    // Replace: as Output, but what is written is kept until an explicit close
    // writes it into a new file beside the named one and puts that in its
    // place at once and whole (keeping its mode, owner and group where the
    // host allows); where the directory takes no new entry, the close rewrites
    // the named file in place, the new content over the old from its first
    // byte and only then cut to length. The open refuses what Output could
    // not write.
    // The same file open on another channel, either open for output: FileAlreadyOpen.
    void open(const Text& name, int channel, FileMode mode);
    // Flushes and closes; a channel that is not open: nothing. Commits Replace.
    // A failed flush leaves the channel open so that the retried close can
    // finish the job.
    void close(int channel);
    // Flushes and closes every channel, commits no Replace file, and ends the
    // print job. The first failure is reported after all are closed.
    void closeAll();

    bool isOpen(int channel) const;
    // True when some channel holds this host file.
    bool holds(const FileIdentity& identity) const;

    // Text up to the next CR (a LF right after it skipped) or lone LF, as this
    // host's text files end their lines; character 26 ends the data; nothing
    // left: InputPastEndOfFile. A line longer than 32,767 characters:
    // OutOfStringSpace.
    Text readLine(int channel);
    // As PrintText into the channel: newline CR LF, the fit rule with the
    // width, next-zone blanks; text starting at column 1 is written whole.
    void writeText(int channel, const Text& text, Ending ending);
    // Whole lines to one channel open for output, the channel looked up once:
    // for a listing of many lines. Each write puts down what writeText(indent
    // followed by text, Ending::Newline) would, and fails as it would. A disk
    // file's line that the buffer takes as it is goes straight into it, inline
    // in the listing's loop. Valid while the channel stays open.
    class LineWriter {
    public:
        void write(std::string_view indent, std::string_view text) {
            const std::size_t size = indent.size() + text.size() + 2;
            if (disk_ && (width_ == NoWidth || column_ == 0) && pending_.hasRoom(size, WriteBufferSize)) {
                char* out = put(put(pending_.extend(size), indent), text);
                out[0] = '\r';
                out[1] = '\n';
                column_ = 0;
                return;
            }
            writeAsText(indent, text);
        }

    private:
        friend class Channels;
        LineWriter(Channels& channels, int number, bool disk, WriteBuffer& pending, int& column, const int& width)
            : channels_(channels), number_(number), disk_(disk), pending_(pending), column_(column), width_(width) {}
        // Any other line: a device's, one a width may break, one for which the
        // buffer must go to the host first.
        void writeAsText(std::string_view indent, std::string_view text);

        Channels& channels_;
        int number_;
        bool disk_;
        WriteBuffer& pending_;
        int& column_;
        const int& width_;
    };
    // BadFileNameOrNumber when the channel is not open, BadFileMode when it is
    // not open for output.
    LineWriter lineWriter(int channel);
    // 1-255 (else IllegalFunctionCall); 255 means no width, which is also the default.
    void setWidth(int channel, int width);
    // length bytes at the 1-based position (none: the current one); bytes past
    // the end read as 0; the position moves past them. Below 1: BadRecordNumber.
    Text readRecord(int channel, std::optional<std::int32_t> position, int length);
    // Up to count bytes from the current position; fewer at the end.
    Text readBytes(int channel, int count);
    // Up to into.size() bytes of a binary channel from the 1-based position,
    // straight from the file into the caller's buffer; fewer at the end. The
    // position moves past them. Below 1: BadRecordNumber.
    std::size_t readAt(int channel, std::int32_t position, std::span<char> into);
    std::int32_t position(int channel);
    void seek(int channel, std::int32_t position);  // below 1: BadRecordNumber
    bool atEnd(int channel);

private:
    Channel& channel(int number);
    const Channel* find(int number) const;
    // FileAlreadyOpen when another channel holds this file (a Replace not yet
    // closed also by its path), and either of the two opens is for output.
    void refuseShared(const FileIdentity& identity, const std::string& path, FileMode mode) const;

    DosFileSystem& files_;
    Printer& printer_;
    ToScreen toScreen_;
    // Indexed by channel number (slot 0 unused); empty where none is open.
    std::array<std::unique_ptr<Channel>, 256> channels_;
};

}  // namespace dos
