#include "cli/LibrarySymbols.h"

#include "cli/HostFileBytes.h"
#include "cli/LibraryCheck.h"

namespace tarsen::cli {

LibraryFailure LibraryFailure::notAQuickLibrary() { return LibraryFailure(NotAQuickLibrary, true); }

LibraryFailure LibraryFailure::ofReader(const PositionError& fault) {
    return unreadable(fault.where() == PositionError::Where::BeforeTheStart
                          ? "a table or a name lies before the start of the file"
                          : "a table runs past the largest position a library has");
}

LibraryFile::LibraryFile(const std::string& path, LibrarySource source) {
    if (source == LibrarySource::StandardInput) {
        dos::HostFile input = dos::HostFile::standardInput(host_);
        readWhole(input);
    } else {
        file_.emplace(host_, path,
                      source == LibrarySource::Named ? dos::HostFile::Waiting::ForWriter : dos::HostFile::Waiting::Never);
        if (source == LibrarySource::Named && !file_->seekable())
            readWhole(*file_);
        else
            bytes_ = std::make_unique<HostFileBytes>(*file_);
    }
    header_ = readHeader(*bytes_);
}

void LibraryFile::readWhole(dos::HostFile& file) {
    whole_ = file.readOn(MostReadWhole + 1);
    if (whole_.size() > MostReadWhole) throw LibraryFailure::unreadable("larger than 64 MiB, not read");
    bytes_ = std::make_unique<MemoryBytes>(whole_);
    heldWhole_ = true;
}

std::int64_t LibraryFile::size() const {
    if (heldWhole_) return static_cast<std::int64_t>(whole_.size());
    if (const std::optional<std::int64_t> seen = bytes_->sizeSeen()) return *seen;
    return file_->status().size;
}

LibraryFacts checkLibraryAt(const std::string& path, LibrarySource source) {
    return withLibrary(path, source, [](LibraryFile& library) {
        return checkLibrary(library.bytes(), library.header(), [&] { return library.size(); });
    });
}

}  // namespace tarsen::cli
