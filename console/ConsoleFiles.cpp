// The file operations of the console: searches, the file listing, deletion
// and the channel operations.
#include <algorithm>
#include <string>

#include "console/Console.h"
#include "console/files/Channels.h"
#include "console/files/DosFileSystem.h"
#include "host/FaultInjection.h"

namespace dos {

namespace {
// The width of one listingCell: 8 for the name, 4 for the extension and 6 for the directory mark.
constexpr int CellWidth = 18;
// How often a scratch file that another program holds is tried again.
constexpr std::chrono::milliseconds ScratchLockRetry{20};

// Pads with blanks up to width but never cuts: a longer text comes back whole.
Text leftAligned(const Text& text, std::size_t width) {
    Text out = text;
    out.resize(std::max(width, text.size()), ' ');
    return out;
}

// One entry of the file listing: name in 8, ".EXT" in 4, "<DIR> " or blanks.
Text listingCell(const DirectoryEntry& entry) {
    // A file FOO with extension TXT gives "FOO", five blanks, ".TXT" and six blanks. Without an
    // extension the dot is left out too, and four blanks keep the columns in line.
    return leftAligned(entry.base, 8) + leftAligned(entry.extension.empty() ? "" : "." + entry.extension, 4) +
           (entry.directory ? "<DIR> " : "      ");
}

// Lets a search in a missing directory look like a search without matches, so callers have one
// case to handle. Every other DosError passes through.
SearchResult searchOrEmpty(DosFileSystem& files, const Text& pattern) {
    try {
        return files.search(pattern);
    } catch (const DosError& error) {
        if (error.errorNumber() != ErrorNumber::PathNotFound) throw;
        return SearchResult{};
    }
}
}  // namespace

// Takes the first match in the order the search returns them, passing over directories; an empty
// text means that no file matched.
Text Console::FirstMatchingFile(const Text& pattern) {
    for (const DirectoryEntry& entry : searchOrEmpty(*fileSystem_, pattern).entries)
        if (!entry.directory) return entry.name;
    return Text();
}

void Console::ListMatchingFiles(const Text& pattern) {
    // The path is checked before anything is printed, so an error thrown here leaves the screen as
    // it was.
    const char drive = fileSystem_->checkPath(pattern, true);
    PrintText(fileSystem_->currentDirectory(drive), Ending::Newline);
    const SearchResult found = searchOrEmpty(*fileSystem_, pattern);
    // The directory line is already on the screen by now. A missing directory also ends here, as
    // FileNotFound, because searchOrEmpty has turned it into an empty result.
    if (found.entries.empty()) throw DosError(ErrorNumber::FileNotFound);
    for (const DirectoryEntry& entry : found.entries) {
        PrintText(listingCell(entry), Ending::None);
        // Ends the line when another cell would reach the right edge. On 80 columns, three cells
        // give 54 + 18 = 72 and the line goes on; four give 72 + 18 = 90 and it ends.
        if (screen().column() - 1 + CellWidth >= ScreenColumns) PrintText("", Ending::Newline);
    }
    // Ends a line left partly filled. When the last cell has just filled its line, this gives a
    // blank line instead.
    PrintText("", Ending::Newline);
    PrintText(" " + std::to_string(fileSystem_->freeBytes(drive)) + " Bytes free", Ending::Newline);
}

void Console::DeleteFile(const Text& pattern) {
    // The file system knows nothing of channels, so it is handed a way to ask whether a file is
    // open on one. The question goes by the file's identity, not by its name.
    fileSystem_->deleteMatching(pattern, [this](const FileIdentity& identity) { return channels_->holds(identity); });
}

void Console::CloseAllFiles() { channels_->closeAll(); }

void Console::OpenFile(const Text& name, int channel, FileMode mode) { channels_->open(name, channel, mode); }

void Console::CloseFile(int channel) { channels_->close(channel); }

Text Console::ReadFileLine(int channel) { return channels_->readLine(channel); }

void Console::WriteFileText(int channel, const Text& text, Ending ending) {
    channels_->writeText(channel, text, ending);
}

void Console::SetFileWidth(int channel, int width) { channels_->setWidth(channel, width); }

Text Console::ReadRecordAt(int channel, std::optional<std::int32_t> position, int length) {
    return channels_->readRecord(channel, position, length);
}

Text Console::ReadBytes(int channel, int count) { return channels_->readBytes(channel, count); }

std::size_t Console::ReadBytesAt(int channel, std::int32_t position, std::span<char> into) {
    return channels_->readAt(channel, position, into);
}

std::int32_t Console::FilePosition(int channel) { return channels_->position(channel); }

void Console::SeekFile(int channel, std::int32_t position) { channels_->seek(channel, position); }

bool Console::AtEndOfFile(int channel) { return channels_->atEnd(channel); }

ScratchFileLock Console::LockScratchFile(const Text& name) {
    for (;;) {
        // An empty optional means that the lock is held elsewhere, and the loop tries again
        // without limit. A DosError from the attempt leaves the loop at once.
        if (std::optional<ScratchFileLock> lock = fileSystem_->tryLockScratchFile(name)) return std::move(*lock);
        // A short wait for the keyboard, even with keys queued: they stay for
        // the next wait, and the break key ends the program.
        session_.listenFor(ScratchLockRetry);
    }
}

bool currentDirectoryHoldsAnyOf(const HostConfig& config, std::span<const Text> names) {
    // Declared before files, which is given a reference to it, and so destroyed after it.
    FaultPlan faults;
    // Outside the try block, so that an error in setting up the drives reaches the caller instead
    // of counting as a name found.
    DosFileSystem files(config, faults);
    try {
        // Stops at the first name found; an empty list gives false.
        return std::any_of(names.begin(), names.end(), [&](const Text& name) { return files.find(name).has_value(); });
    } catch (const DosError&) {
        return true;  // the program starts and reports what it meets
    }
}

}  // namespace dos
