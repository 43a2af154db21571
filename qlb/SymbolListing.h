#pragma once
// The reader at work for the listing command: the library on channel 1 as the
// reader's bytes, the header check, and DUMPSYM writing one line per listed
// name to channel 2, whatever that is open on (the screen, the printer, a disk
// file). Every reader call and every line written is one step through the
// program's error handler, which reports a failure and performs the step again.

#include <cstdint>

#include "program/Program.h"
#include "qlb/reader/QlbReader.h"

namespace tarsen {

inline constexpr int LibraryChannel = 1;
inline constexpr int ListingChannel = 2;

// The library open for binary reading on channel 1.
class ChannelLibrary final : public LibraryBytes {
public:
    explicit ChannelLibrary(dos::Console& console) : console_(console) {}

protected:
    std::size_t bytesAt(std::int64_t position, std::span<char> into) override;

private:
    dos::Console& console_;
};

// The reader's own failures as the DOS errors the listing reports: a position
// before the file is Bad Record Number (63), one past the largest Overflow (6).
dos::ErrorNumber errorNumberOf(PositionError::Where where);

// The header check, one step.
LibraryHeader checkHeader(Program& program, LibraryBytes& library);

// Lists one symbol table to channel 2, each line written as its entry is read.
void DUMPSYM(Program& program, LibraryBytes& library, const LibraryHeader& header, SymbolTable table);

}  // namespace tarsen
