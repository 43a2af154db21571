// tarsen libraries [--all] [--json] [DIRECTORY...]
#include <new>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/LibraryFiles.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

struct Counts {
    long code = 0;
    long data = 0;
};

Counts countSymbols(const std::string& library, bool all) {
    Counts counts;
    readSymbols(library, LibrarySource::Found, [&](const SymbolEntry& entry) {
        if (entry.listed || all) ++(entry.table == SymbolTable::Code ? counts.code : counts.data);
    });
    return counts;
}

}  // namespace

int listLibraries(const Request& request, Reporter& reporter) {
    // The current directory, not named: its libraries by their names alone.
    const std::vector<std::string>& named = request.operands("DIRECTORY");
    const std::vector<std::string> directories = named.empty() ? std::vector<std::string>{""} : named;
    const bool all = request.has(AllFlag);
    int status = ExitSuccess;
    for (const std::string& directory : directories) {
        const auto unreadable = [&](std::string_view sentence) {
            reporter.failed(directory.empty() ? "." : directory, sentence);
            status = ExitTrouble;
        };
        std::vector<std::string> libraries;
        try {
            libraries = librariesIn(directory);
        } catch (const std::system_error& fault) {
            unreadable(fault.code().message());
            continue;
        } catch (const std::bad_alloc&) {
            unreadable(OutOfMemory);
            continue;
        }
        for (const std::string& library : libraries) {
            try {
                const Counts counts = countSymbols(library, all);
                reporter.counts(library, counts.code, counts.data);
            } catch (const LibraryFailure& fault) {
                status = ExitTrouble;
                reporter.notCounted(library, fault);
            }
        }
    }
    return status;
}

}  // namespace tarsen::cli
