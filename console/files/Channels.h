#pragma once
// The numbered file channels: disk files, CON, PRN/LPT1 and NUL.
//
// Disk reads go through a small block cache per channel, so reading a library
// field by field costs no system call per field and seeks are free; writes are
// buffered and a host failure is reported (as its DOS number) at the write or
// close that meets it. Failures throw DosError.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "console/files/DosFileSystem.h"
#include "console/files/Printer.h"
#include "console/machine/Text.h"

namespace dos {

class Console;
enum class FileMode;

class Channels {
public:
    // Removes from the current directory what an earlier run, killed in the
    // middle of a Replace's close, left of its new file (once it is a minute
    // old and no other program still writes it).
    Channels(DosFileSystem& files, Printer& printer, Console& console);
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
    // the named file in place. The open refuses what Output could not write.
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
    class Channel;
    Channel& channel(int number);
    const Channel* find(int number) const;

    DosFileSystem& files_;
    Printer& printer_;
    Console& console_;
    // Indexed by channel number (slot 0 unused); empty where none is open.
    std::array<std::unique_ptr<Channel>, 256> channels_;
};

}  // namespace dos
