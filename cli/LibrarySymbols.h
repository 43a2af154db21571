#pragma once
// A Quick Library at a host path, read by the one reader the procedure-name
// listing uses: the same header check, table walk, 40-byte names and filter.
// The file is read on demand: its headers, its tables and its names.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "qlb/QlbReader.h"

namespace tarsen::cli {

constexpr std::string_view tableWord(SymbolTable table) { return table == SymbolTable::Code ? "code" : "data"; }

// Why a library could not be listed: the host's sentence for a file that
// cannot be read, "not a valid Quick Library", or a table that leads off the
// file.
class LibraryFailure : public std::runtime_error {
public:
    static LibraryFailure notAQuickLibrary() { return LibraryFailure("not a valid Quick Library", true); }
    static LibraryFailure unreadable(const std::string& sentence) { return LibraryFailure(sentence, false); }

    bool notValid() const { return notValid_; }

private:
    LibraryFailure(const std::string& sentence, bool notValid) : std::runtime_error(sentence), notValid_(notValid) {}
    bool notValid_;
};

// Called for every entry of the code table, then of the data table, in table
// order; the name is valid during the call.
using SymbolVisitor = std::function<void(const SymbolEntry& entry)>;

// Reads the library at path. Throws LibraryFailure when it cannot be read,
// and before any entry when its header check fails.
void readSymbols(const std::string& path, const SymbolVisitor& visit);

}  // namespace tarsen::cli
