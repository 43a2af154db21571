#pragma once
// A Quick Library at a host path, read by the one reader the procedure-name
// listing uses: the same header check, table walk, 40-byte names and filter.
// The file is read on demand: its headers, its tables and its names.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

#include "console/host/FaultInjection.h"
#include "console/host/HostCalls.h"
#include "console/host/HostFile.h"
#include "console/machine/DosError.h"
#include "qlb/HostFileBytes.h"
#include "qlb/QlbReader.h"

namespace tarsen::cli {

constexpr std::string_view tableWord(SymbolTable table) { return table == SymbolTable::Code ? "code" : "data"; }
// The word and the blank before the name: "code " or "data ".
constexpr std::string_view tableWordAndBlank(SymbolTable table) {
    return table == SymbolTable::Code ? "code " : "data ";
}

// Why a library could not be listed: the host's sentence for a file that
// cannot be read, "not a valid Quick Library", or a table that leads off the
// file.
class LibraryFailure : public std::runtime_error {
public:
    static LibraryFailure notAQuickLibrary() { return LibraryFailure("not a valid Quick Library", true); }
    static LibraryFailure unreadable(const std::string& sentence) { return LibraryFailure(sentence, false); }
    // The reader's own failures, which the listing reports by DOS error number.
    static LibraryFailure ofReader(const dos::DosError& fault);

    bool notValid() const { return notValid_; }

private:
    LibraryFailure(const std::string& sentence, bool notValid) : std::runtime_error(sentence), notValid_(notValid) {}
    bool notValid_;
};

// A library file open and its header checked.
class LibraryFile {
public:
    // Throws std::system_error when the file cannot be opened or read, and
    // LibraryFailure when it is not a Quick Library.
    explicit LibraryFile(const std::string& path);
    LibraryFile(const LibraryFile&) = delete;
    LibraryFile& operator=(const LibraryFile&) = delete;

    TableWalk walk(SymbolTable table) { return TableWalk(bytes_, header_, table); }

private:
    dos::FaultPlan noFaults_;
    dos::HostCalls host_{noFaults_};
    dos::HostFile file_;
    HostFileBytes bytes_{file_};
    LibraryHeader header_;
};

// Reads the library at path and calls visit(const SymbolEntry&) for every
// entry of the code table, then of the data table, in table order; a name is
// valid during its call. Throws LibraryFailure when the library cannot be
// read, and before any entry when its header check fails.
template <class Visit>
void readSymbols(const std::string& path, Visit&& visit) {
    try {
        LibraryFile library(path);
        const auto walkAll = [&](TableWalk& walk) {
            for (;;) {
                walk.forEachHeld(visit);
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
    } catch (const dos::DosError& fault) {
        throw LibraryFailure::ofReader(fault);
    }
}

}  // namespace tarsen::cli
