// tarsen libraries [--all] [--json] [DIRECTORY...]
#include <string>
#include <variant>
#include <vector>

#include "cli/Commands.h"
#include "cli/LibrarySymbols.h"
#include "cli/LibraryWalk.h"

namespace tarsen::cli {

namespace {

struct Counts {
    long code = 0;
    long data = 0;
};

using Found = std::variant<Counts, LibraryFailure>;

// On a pool thread.
Found countSymbols(const std::string& library, bool all) {
    Counts counts;
    try {
        readSymbols(library, LibrarySource::Found, [&](const SymbolEntry& entry) {
            if (entry.listed || all) ++(entry.table == SymbolTable::Code ? counts.code : counts.data);
        });
    } catch (const LibraryFailure& fault) {
        return fault;
    }
    return counts;
}

}  // namespace

int listLibraries(const Request& request, Reporter& reporter) {
    int status = ExitSuccess;
    const LibraryJob<Found> job{
        [all = request.has(AllFlag)](const std::string& library, LibrarySource, LibraryFindings<Found>& findings) {
            findings.add(countSymbols(library, all));
        },
        [&](const std::string& library, std::vector<Found>& found) {
            for (const Found& each : found) {
                if (const Counts* counts = std::get_if<Counts>(&each)) {
                    reporter.counts(library, counts->code, counts->data);
                } else {
                    reporter.notCounted(library, std::get<LibraryFailure>(each));
                    status = ExitTrouble;
                }
            }
        },
        [&](const std::string& directory, const std::string& sentence) {
            reporter.failed(directory, sentence);
            status = ExitTrouble;
        }};
    // The current directory, not named: its libraries by their names alone.
    walkLibraries(request.operands("DIRECTORY"), WalkReach::Directory, job, reporter);
    return status;
}

}  // namespace tarsen::cli
