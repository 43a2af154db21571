#pragma once
// A Quick Library at a host path, read by the one reader the procedure-name
// listing uses: the same header check, table walk, 40-byte names and filter.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarsen::cli {

enum class Table { Code, Data };

constexpr std::string_view tableWord(Table table) { return table == Table::Code ? "code" : "data"; }

// Why a library could not be listed: the host's sentence for a file that
// cannot be read, or "not a valid Quick Library".
class LibraryFailure : public std::runtime_error {
public:
    static LibraryFailure notAQuickLibrary() { return LibraryFailure("not a valid Quick Library", true); }
    static LibraryFailure unreadable(const char* sentence) { return LibraryFailure(sentence, false); }

    bool notValid() const { return notValid_; }

private:
    LibraryFailure(const char* sentence, bool notValid) : std::runtime_error(sentence), notValid_(notValid) {}
    bool notValid_;
};

// Called for every entry of the code table, then of the data table, in table
// order: the name's bytes and whether the listing lists it.
using SymbolVisitor = std::function<void(Table table, std::string_view name, bool listed)>;

// Reads the library at path. Throws LibraryFailure when it cannot be read,
// and before any entry when its header check fails.
void readSymbols(const std::string& path, const SymbolVisitor& visit);

}  // namespace tarsen::cli
