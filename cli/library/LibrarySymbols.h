#pragma once
// A Quick Library read by the one reader the procedure-name listing uses:
// the same header check, table walk and filter, but names read whole. Where
// its bytes come from is cli/sources/LibrarySources.h's.

#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/library/LibraryCheck.h"
#include "qlb/reader/QlbReader.h"

namespace tarsen::cli {

constexpr std::string_view tableWord(SymbolTable table) { return table == SymbolTable::Code ? "code" : "data"; }
// The word and the blank before the name: "code " or "data ".
constexpr std::string_view tableWordAndBlank(SymbolTable table) {
    return table == SymbolTable::Code ? "code " : "data ";
}

// What an allocation that failed is reported as.
inline constexpr const char* OutOfMemory = "out of memory";
// What a file that is not a Quick Library is reported as.
inline constexpr const char* NotAQuickLibrary = "not a valid Quick Library";

// Why a library could not be listed: the host's sentence for a file that
// cannot be read, "not a valid Quick Library", or a table that leads off the
// file.
class LibraryFailure : public std::runtime_error {
public:
    static LibraryFailure notAQuickLibrary() { return LibraryFailure(NotAQuickLibrary, true); }
    static LibraryFailure unreadable(const std::string& sentence) { return LibraryFailure(sentence, false); }
    static LibraryFailure outOfMemory() { return unreadable(OutOfMemory); }
    // The reader's own failures, in the command line's words.
    static LibraryFailure ofReader(const PositionError& fault);

    bool notValid() const { return notValid_; }

private:
    LibraryFailure(const std::string& sentence, bool notValid) : std::runtime_error(sentence), notValid_(notValid) {}
    bool notValid_;
};

class LibraryDigest;

// A library's bytes with its header read: where every reading of its
// tables starts; or a digest of what the reader found in them
// (LibraryDigest.h), which readSymbols() and checkLibrary() read in
// their place. The bytes, or the digest, stay their owner's.
class LibraryFile {
public:
    // Throws what the bytes throw.
    explicit LibraryFile(LibraryBytes& bytes) : bytes_(&bytes), header_(readHeader(bytes)) {}
    explicit LibraryFile(const LibraryDigest& digest);
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    // Whether the header is a Quick Library's.
    bool valid() const { return header_.valid(); }
    const LibraryHeader& header() const { return header_; }
    // Where it is one: the digest.
    const LibraryDigest* digest() const { return digest_; }

    // Of a library read from its bytes (no digest).
    TableWalk walk(SymbolTable table) { return TableWalk(*bytes_, header_, table, NameReach::Whole); }
    LibraryBytes& bytes() { return *bytes_; }

private:
    LibraryBytes* bytes_ = nullptr;
    const LibraryDigest* digest_ = nullptr;
    LibraryHeader header_;
};

// What a digest's entries are visited with.
using SymbolVisit = std::function<void(const SymbolEntry&)>;
// The entries readSymbols() gave of a digest's library, then its failure
// thrown; else the damage it gave.
std::vector<Finding> replaySymbols(const LibraryDigest& digest, const SymbolVisit& visit);

// Runs read(), and throws what the bytes and the reader throw (and memory
// running out) as LibraryFailure.
template <class Read>
auto asLibraryFailure(Read&& read) {
    try {
        return read();
    } catch (const std::system_error& fault) {
        throw LibraryFailure::unreadable(fault.code().message());
    } catch (const PositionError& fault) {
        throw LibraryFailure::ofReader(fault);
    } catch (const std::bad_alloc&) {
        throw LibraryFailure::outOfMemory();
    }
}

// What readSymbols calls before each read when nothing else is given.
struct NoFlush {
    void operator()() const {}
};

// Walks one table of a valid library: each entry the walk takes is taken by
// the check (of that reach), then visited, in table order, flush() called before each read.
// A table that is its end entry alone with an empty name holds no symbol:
// that entry is neither taken nor visited. What the walk throws is thrown
// once the check has been told.
template <SymbolCheck::Reach reach, class Visit, class Flush>
void walkChecked(TableWalk& walk, SymbolTable table, SymbolCheck& check, Visit& visit, Flush& flush) {
    // Inline in the walk's loop, as the visit would be alone.
    const auto take = [&](const SymbolEntry& entry) __attribute__((always_inline)) {
        check.take<reach>(entry);
        visit(entry);
    };
    check.beginTable(table);
    std::optional<SymbolEntry> withheld;  // an empty first name, until the table holds more than it
    try {
        flush();
        std::optional<SymbolEntry> entry = walk.next();  // the first, whatever its FLAGS
        if (entry && entry->name.empty()) {
            withheld = entry;
            flush();
            entry = walk.next();
            if (!entry && check.firstEntryEnds()) return check.endEmptyTable();
            take(*std::exchange(withheld, std::nullopt));
        }
        while (entry) {
            take(*entry);
            walk.forEachHeld(take);
            flush();
            entry = walk.next();
        }
    } catch (const PositionError& fault) {
        if (withheld) take(*withheld);
        check.endTable(fault);
        throw;
    }
    check.endTable();
}

// Calls visit(const SymbolEntry&) for every entry of a valid library's code
// table, then of its data table, in table order (an empty table's entry
// left out). A name is valid until the next call of flush(), which comes
// before each read of the walk, so that a visit may hold entries and hand
// them on in runs. Returns the damage the walk found, none for a sound
// library: the commands that list one say so after its lines. Throws
// LibraryFailure when the library cannot be read (or memory runs out, in
// the reader or in a visit).
template <class Visit, class Flush = NoFlush>
std::vector<Finding> readSymbols(LibraryFile& library, Visit&& visit, Flush&& flush = {}) {
    return asLibraryFailure([&] {
        // A digest's names stay valid while it does: no flush is needed.
        if (const LibraryDigest* digest = library.digest()) return replaySymbols(*digest, std::ref(visit));
        SymbolCheck check(library.bytes(), library.header(), SymbolCheck::Reach::Damage);
        TableWalk code = library.walk(SymbolTable::Code);
        walkChecked<SymbolCheck::Reach::Damage>(code, SymbolTable::Code, check, visit, flush);
        TableWalk data(std::move(code), SymbolTable::Data);  // the names and the table read so far kept
        walkChecked<SymbolCheck::Reach::Damage>(data, SymbolTable::Data, check, visit, flush);
        return check.verdict().damage;
    });
}

}  // namespace tarsen::cli
