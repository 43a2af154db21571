// tarsen check [--json] PATH...
#include <string>

#include "cli/Commands.h"
#include "cli/LibraryPaths.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

int checkLibraries(const Request& request, Reporter& reporter) {
    bool problems = false, troubled = false;
    const auto unreadable = [&](const std::string& path, const std::string& sentence) {
        reporter.failed(path, sentence);
        troubled = true;
    };
    const auto check = [&](const std::string& library, LibrarySource source) {
        LibraryFacts facts;
        try {
            facts = checkLibraryAt(library, source);
        } catch (const LibraryFailure& fault) {
            return unreadable(library, fault.what());
        }
        problems = problems || !facts.problems.empty();
        reporter.checked(library, facts.problems);
    };
    forEachLibrary(request.operands("PATH"), check, unreadable);
    if (troubled) return ExitTrouble;
    return problems ? ExitNotAllWell : ExitSuccess;
}

}  // namespace tarsen::cli
