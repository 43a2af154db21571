#pragma once
// The Quick Library reader: finds a library's own header through the file's
// DOS executable header, checks its magic word, and walks its code and data
// symbol tables, writing one line per listed name. The library is read on
// channel 1 (open for binary reading), the lines go to channel 2, whatever
// that is open on: the screen, the printer or a disk file. Every read and
// every write is one step through the program's error handler.

#include <cstdint>
#include <string_view>

#include "console/machine/Text.h"
#include "program/Program.h"
#include "qlb/LibraryWindow.h"

namespace tarsen {

// The start of the DOS executable header (24 bytes); only these fields are used.
struct EXEHDR {
    std::uint16_t CPARHDR = 0;  // header size in 16-byte paragraphs
    std::uint16_t IP = 0;       // entry point offset
    std::uint16_t CS = 0;       // entry point segment, relative to the load image
};

// The Quick Library header (12 bytes), at the executable's entry point.
struct QBHDR {
    std::uint16_t MAGIC = 0;
    std::int16_t SYMSTART = 0;  // code symbol table, from the header's first byte
    std::int16_t DATSTART = 0;  // data symbol table, likewise
};

// One symbol table entry (8 bytes).
struct QBSYM {
    std::uint16_t FLAGS = 0;     // zero ends the table
    std::int16_t NAMESTART = 0;  // the name, from the header's first byte
};

inline constexpr std::uint16_t QlbMagic = 0x6C75;
inline constexpr int LibraryChannel = 1;
inline constexpr int ListingChannel = 2;

// Whether a symbol name is listed: names starting "__", "$", "B$" or "b$" are
// the run-time library's own and are left out.
bool isListedName(std::string_view SNAME);

class QlbReader {
public:
    explicit QlbReader(Program& program) : program_(program), library_(program, LibraryChannel) {}

    // Fills EHDR, QHDRPOS& and QHDR from the library on channel 1, read from
    // its current position; true when the magic word is in place.
    bool checkHeader();

    // Lists the symbol table at SYMSTART% bytes from the header at QHDRPOS&.
    void DUMPSYM(std::int16_t SYMSTART, std::int32_t QHDRPOS);

    // The current library's headers.
    struct Globals {
        EXEHDR EHDR;
        QBHDR QHDR;
        std::int32_t QHDRPOS = 0;  // 1-based position of QBHDR
    };
    const Globals& globals() const { return globals_; }

private:
    QBSYM readEntryAt(std::int32_t position);

    Program& program_;
    LibraryWindow library_;  // what the table walk reads
    Globals globals_;
};

}  // namespace tarsen
