#include "cli/LibrarySymbols.h"

#include <system_error>

#include "console/DosError.h"
#include "console/FaultInjection.h"
#include "console/HostCalls.h"
#include "console/HostFile.h"
#include "qlb/HostFileBytes.h"

namespace tarsen::cli {

namespace {

// The reader's own failures, which the listing reports with their DOS error
// numbers, as sentences for a user of the host.
std::string readerSentence(const dos::DosError& fault) {
    switch (fault.number()) {
    case 63: return "a table or a name lies before the start of the file";
    case 6: return "a table runs past the largest position a library has";
    default: return fault.what();
    }
}

}  // namespace

void readSymbols(const std::string& path, const SymbolVisitor& visit) {
    try {
        dos::FaultPlan noFaults;
        dos::HostCalls host(noFaults);
        dos::HostFile file(host, path);
        HostFileBytes library(file);
        const LibraryHeader header = readHeader(library);
        if (!header.valid()) throw LibraryFailure::notAQuickLibrary();
        for (const SymbolTable table : {SymbolTable::Code, SymbolTable::Data}) {
            TableWalk walk(library, header, table);
            while (const std::optional<SymbolEntry> entry = walk.next()) visit(*entry);
        }
    } catch (const std::system_error& fault) {
        throw LibraryFailure::unreadable(fault.code().message());
    } catch (const dos::DosError& fault) {
        throw LibraryFailure::unreadable(readerSentence(fault));
    }
}

}  // namespace tarsen::cli
