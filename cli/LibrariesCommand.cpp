// tarsen libraries [--all] [--json] [DIRECTORY...]
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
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
    readSymbols(library, [&](const SymbolEntry& entry) {
        if (entry.listed || all) ++(entry.table == SymbolTable::Code ? counts.code : counts.data);
    });
    return counts;
}

}  // namespace

int listLibraries(const LibrariesRequest& request, Output& output) {
    // The current directory, not named: its libraries by their names alone.
    const std::vector<std::string> directories =
        request.directories.empty() ? std::vector<std::string>{""} : request.directories;
    int status = ExitSuccess;
    Json listing = Json::array();
    for (const std::string& directory : directories) {
        std::vector<std::string> libraries;
        try {
            libraries = librariesIn(directory);
        } catch (const std::system_error& fault) {
            const std::string named = directory.empty() ? "." : directory;
            const std::string sentence = fault.code().message();
            output.error(named, sentence);
            if (request.json) listing.push_back(jsonError(named, sentence));
            status = ExitTrouble;
            continue;
        }
        for (const std::string& library : libraries) {
            try {
                const Counts counts = countSymbols(library, request.all);
                if (request.json) {
                    listing.push_back(Json{{"path", jsonPath(library)}, {"code", counts.code}, {"data", counts.data}});
                } else {
                    output.addPath(library);
                    output.add(": " + std::to_string(counts.code) + " code, " + std::to_string(counts.data) +
                               " data");
                    output.endLine();
                }
            } catch (const LibraryFailure& fault) {
                status = ExitTrouble;
                if (request.json) {
                    listing.push_back(jsonError(library, fault.what()));
                } else if (fault.notValid()) {
                    // Part of the listing: the directory holds it.
                    output.addPath(library);
                    output.add(": ");
                    output.add(fault.what());
                    output.endLine();
                } else {
                    output.error(library, fault.what());
                }
            }
        }
    }
    if (request.json) writeJson(listing, output);
    return status;
}

}  // namespace tarsen::cli
