// tarsen info [--json] LIBRARY...
#include <string>

#include "cli/Commands.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

int showInfo(const Request& request, Reporter& reporter) {
    int status = ExitSuccess;
    for (const std::string& library : request.operands("LIBRARY")) {
        LibraryFacts facts;
        try {
            facts = checkLibraryAt(library, sourceOfOperand(library));
        } catch (const LibraryFailure& fault) {
            reporter.failed(library, fault.what());
            status = ExitTrouble;
            continue;
        }
        // What could be read is shown also of a file that is not a library.
        if (!facts.valid) status = ExitTrouble;
        reporter.facts(library, facts);
    }
    return status;
}

}  // namespace tarsen::cli
