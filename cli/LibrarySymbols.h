#pragma once
// A Quick Library named by a host path, read by the one reader the
// procedure-name listing uses: the same header check, table walk and filter,
// but names read whole. A file is read on demand (its headers, its tables and
// its names); standard input, a pipe or a terminal is read whole into memory.

#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "console/host/FaultInjection.h"
#include "console/host/HostCalls.h"
#include "console/host/HostFile.h"
#include "qlb/reader/QlbReader.h"

namespace tarsen::cli {

constexpr std::string_view tableWord(SymbolTable table) { return table == SymbolTable::Code ? "code" : "data"; }
// The word and the blank before the name: "code " or "data ".
constexpr std::string_view tableWordAndBlank(SymbolTable table) {
    return table == SymbolTable::Code ? "code " : "data ";
}

// What an allocation that failed is reported as.
inline constexpr const char* OutOfMemory = "out of memory";

// Why a library could not be listed: the host's sentence for a file that
// cannot be read, "not a valid Quick Library", or a table that leads off the
// file.
class LibraryFailure : public std::runtime_error {
public:
    static LibraryFailure notAQuickLibrary() { return LibraryFailure("not a valid Quick Library", true); }
    static LibraryFailure unreadable(const std::string& sentence) { return LibraryFailure(sentence, false); }
    static LibraryFailure outOfMemory() { return unreadable(OutOfMemory); }
    // The reader's own failures, in the command line's words.
    static LibraryFailure ofReader(const PositionError& fault);

    bool notValid() const { return notValid_; }

private:
    LibraryFailure(const std::string& sentence, bool notValid) : std::runtime_error(sentence), notValid_(notValid) {}
    bool notValid_;
};

// Where a library's path came from.
enum class LibrarySource {
    StandardInput,  // "-" as a LIBRARY of symbols
    // Named on the command line: a FIFO is waited for, and a file that cannot
    // be read at an offset (a pipe, a terminal) is read whole.
    Named,
    Found,  // met in a walk of a directory: a regular file (or a link to one), never waited for
};

// The most a library read whole may hold: every real one is far smaller.
inline constexpr std::size_t MostReadWhole = std::size_t{64} << 20;

// A library file open and its header checked.
class LibraryFile {
public:
    // Throws std::system_error when the file cannot be opened or read, and
    // LibraryFailure when it is not a Quick Library or too large to read whole.
    LibraryFile(const std::string& path, LibrarySource source);
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    TableWalk walk(SymbolTable table) { return TableWalk(*bytes_, header_, table, NameReach::Whole); }

private:
    void readWhole(dos::HostFile& file);

    dos::FaultPlan noFaults_;
    dos::HostCalls host_{noFaults_};
    std::optional<dos::HostFile> file_;
    std::string whole_;  // the library read whole, or nothing
    std::unique_ptr<LibraryBytes> bytes_;
    LibraryHeader header_;
};

// What readSymbols calls before each read when nothing else is given.
struct NoFlush {
    void operator()() const {}
};

// Reads the library at path and calls visit(const SymbolEntry&) for every
// entry of the code table, then of the data table, in table order. A name is
// valid until the next call of flush(), which comes before each read of the
// walk, so that a visit may hold entries and hand them on in runs. Throws
// LibraryFailure when the library cannot be read (or memory runs out, in the
// reader or in a visit), and before any entry when its header check fails.
template <class Visit, class Flush = NoFlush>
void readSymbols(const std::string& path, LibrarySource source, Visit&& visit, Flush&& flush = {}) {
    try {
        LibraryFile library(path, source);
        const auto walkAll = [&](TableWalk& walk) {
            for (;;) {
                walk.forEachHeld(visit);
                flush();
                const std::optional<SymbolEntry> entry = walk.next();
                if (!entry) return;
                visit(*entry);
            }
        };
        TableWalk code = library.walk(SymbolTable::Code);
        walkAll(code);
        TableWalk data(std::move(code), SymbolTable::Data);  // the names and the table read so far kept
        walkAll(data);
    } catch (const std::system_error& fault) {
        throw LibraryFailure::unreadable(fault.code().message());
    } catch (const PositionError& fault) {
        throw LibraryFailure::ofReader(fault);
    } catch (const std::bad_alloc&) {
        throw LibraryFailure::outOfMemory();
    }
}

}  // namespace tarsen::cli
