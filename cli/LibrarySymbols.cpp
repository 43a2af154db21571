#include "cli/LibrarySymbols.h"

#include "cli/HostFileBytes.h"

namespace tarsen::cli {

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
        // What a walk meets is a regular file.
        const bool regular = source == LibrarySource::Found || file_->regular();
        if (!regular && source == LibrarySource::Named && !file_->seekable())
            readWhole(*file_);
        else
            bytes_ = std::make_unique<HostFileBytes>(*file_, regular);
    }
    header_ = readHeader(*bytes_);
    if (!header_.valid()) throw LibraryFailure::notAQuickLibrary();
}

void LibraryFile::readWhole(dos::HostFile& file) {
    whole_ = file.readOn(MostReadWhole + 1);
    if (whole_.size() > MostReadWhole) throw LibraryFailure::unreadable("larger than 64 MiB, not read");
    bytes_ = std::make_unique<MemoryBytes>(whole_);
}

}  // namespace tarsen::cli
