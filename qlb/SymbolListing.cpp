#include "qlb/SymbolListing.h"

#include <climits>

#include "console/files/Channels.h"

namespace tarsen {

std::size_t ChannelLibrary::bytesAt(std::int64_t position, std::span<char> into) {
    // The reader starts no read past the 32-bit positions.
    if (position > INT32_MAX) throw dos::DosError(dos::ErrorNumber::Overflow);
    return console_.ReadBytesAt(LibraryChannel, static_cast<std::int32_t>(position), into);
}

dos::ErrorNumber errorNumberOf(PositionError::Where where) {
    return where == PositionError::Where::BeforeTheStart ? dos::ErrorNumber::BadRecordNumber
                                                         : dos::ErrorNumber::Overflow;
}

namespace {
// A step of the reader through the error handler, its own failures as DOS errors.
template <class Read>
decltype(auto) readerStep(Program& program, Read&& read) {
    return program.step([&]() -> decltype(auto) {
        try {
            return read();
        } catch (const PositionError& fault) {
            throw dos::DosError(errorNumberOf(fault.where()));
        }
    });
}
}  // namespace

LibraryHeader checkHeader(Program& program, LibraryBytes& library) {
    return readerStep(program, [&] { return readHeader(library); });
}

// Flattened: the line writer's inline path belongs in the loop, not behind a call.
[[gnu::flatten]] void DUMPSYM(Program& program, LibraryBytes& library, const LibraryHeader& header, SymbolTable table) {
    TableWalk walk(library, header, table);
    dos::Channels::LineWriter lines =
        program.step([&] { return program.dos.channels().lineWriter(ListingChannel); });
    const auto list = [&](const SymbolEntry& entry) {
        if (entry.listed) program.step([&] { lines.write("  ", entry.name); });
    };
    for (;;) {
        walk.forEachHeld(list);  // no read there, so no step that can fail
        const std::optional<SymbolEntry> entry = readerStep(program, [&] { return walk.next(); });
        if (!entry) return;
        list(*entry);
    }
}

}  // namespace tarsen
