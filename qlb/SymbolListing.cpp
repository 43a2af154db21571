#include "qlb/SymbolListing.h"

#include <climits>

#include "console/files/Channels.h"

namespace tarsen {

std::size_t ChannelLibrary::bytesAt(std::int64_t position, std::span<char> into) {
    // The reader starts no read past the 32-bit positions.
    if (position > INT32_MAX) throw dos::DosError(dos::ErrorNumber::Overflow);
    return console_.ReadBytesAt(LibraryChannel, static_cast<std::int32_t>(position), into);
}

LibraryHeader checkHeader(Program& program, LibraryBytes& library) {
    return program.step([&] { return readHeader(library); });
}

void DUMPSYM(Program& program, LibraryBytes& library, const LibraryHeader& header, SymbolTable table) {
    TableWalk walk(library, header, table);
    dos::Channels::LineWriter lines =
        program.step([&] { return program.dos.channels().lineWriter(ListingChannel); });
    while (const std::optional<SymbolEntry> entry = program.step([&] { return walk.next(); }))
        if (entry->listed) program.step([&] { lines.write("  ", entry->name); });
}

}  // namespace tarsen
