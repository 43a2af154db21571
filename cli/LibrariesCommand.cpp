// tarsen libraries [--all] [--json] [DIRECTORY...]
#include <new>
#include <optional>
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
    readSymbols(library, LibrarySource::Found, [&](const SymbolEntry& entry) {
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
    std::optional<JsonOutput> json;
    if (request.json) json.emplace(output);
    for (const std::string& directory : directories) {
        const std::string named = directory.empty() ? "." : directory;
        const auto unreadable = [&](std::string_view sentence) {
            output.error(named, sentence);
            if (json) json->error(named, sentence);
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
                const Counts counts = countSymbols(library, request.all);
                if (json) {
                    json->beginObject();
                    json->path(library);
                    json->key("code");
                    json->number(counts.code);
                    json->key("data");
                    json->number(counts.data);
                    json->endObject();
                } else {
                    output.addPath(library);
                    output.add(": " + std::to_string(counts.code) + " code, " + std::to_string(counts.data) +
                               " data");
                    output.endLine();
                }
            } catch (const LibraryFailure& fault) {
                status = ExitTrouble;
                if (json) {
                    json->error(library, fault.what());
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
    if (json) json->finish();
    return status;
}

}  // namespace tarsen::cli
