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

// What the reader found in a library, kept while its bytes are not (a
// LibraryDigest): readSymbols() and checkLibrary() read it in their place,
// failures included.
class KeptLibrary {
public:
    virtual ~KeptLibrary() = default;
    virtual const LibraryHeader& header() const = 0;
    // Visits the entries readSymbols() gave, then throws its failure; else
    // returns the damage it gave.
    virtual std::vector<Finding> replaySymbols(const std::function<void(const SymbolEntry&)>& visit) const = 0;
    // What checkLibrary() gave, or its failure, thrown.
    virtual LibraryFacts facts() const = 0;
};

// A library's bytes with its header read: where every reading of its
// tables starts; or what the reader found in them, kept, which
// readSymbols() and checkLibrary() read in their place. The bytes, or what
// is kept, stay their owner's.
class LibraryFile {
public:
    // Throws what the bytes throw.
    explicit LibraryFile(LibraryBytes& bytes) : bytes_(&bytes), header_(readHeader(bytes)) {}
    explicit LibraryFile(const KeptLibrary& kept) : kept_(&kept), header_(kept.header()) {}
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    // Whether the header is a Quick Library's.
    bool valid() const { return header_.valid(); }
    const LibraryHeader& header() const { return header_; }
    // Where it is one: what is kept.
    const KeptLibrary* kept() const { return kept_; }

    // Of a library read from its bytes (nothing kept).
    TableWalk walk(SymbolTable table) { return TableWalk(*bytes_, header_, table, NameReach::Whole); }
    LibraryBytes& bytes() { return *bytes_; }

private:
    LibraryBytes* bytes_ = nullptr;
    const KeptLibrary* kept_ = nullptr;
    LibraryHeader header_;
};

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
        // What is kept stays valid while it does: no flush is needed.
        if (const KeptLibrary* kept = library.kept()) return kept->replaySymbols(std::ref(visit));
        SymbolCheck check(library.bytes(), library.header(), SymbolCheck::Reach::Damage);
        TableWalk code = library.walk(SymbolTable::Code);
        walkChecked<SymbolCheck::Reach::Damage>(code, SymbolTable::Code, check, visit, flush);
        TableWalk data(std::move(code), SymbolTable::Data);  // the names and the table read so far kept
        walkChecked<SymbolCheck::Reach::Damage>(data, SymbolTable::Data, check, visit, flush);
        return check.verdict().damage;
    });
}

// Walks a library's tables, damage and notes checked. Throws what its bytes
// throw when they cannot be read, and std::bad_alloc.
LibraryFacts checkLibrary(LibraryFile& library);

}  // namespace tarsen::cli
