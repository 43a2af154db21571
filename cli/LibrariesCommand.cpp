// tarsen libraries [--all] [--json] [DIRECTORY...]
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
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

int listLibraries(const LibrariesRequest& request, Output& output) {
    int status = ExitSuccess;
    std::optional<JsonOutput> json;
    if (request.json) json.emplace(output);
    const auto show = [&](const std::string& library, const Found& found) {
        if (const Counts* counts = std::get_if<Counts>(&found)) {
            if (json) {
                json->beginObject();
                json->path(library);
                json->key("code");
                json->number(counts->code);
                json->key("data");
                json->number(counts->data);
                json->endObject();
            } else {
                output.addPath(library);
                output.add(": " + std::to_string(counts->code) + " code, " + std::to_string(counts->data) + " data");
                output.endLine();
            }
            return;
        }
        const LibraryFailure& fault = std::get<LibraryFailure>(found);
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
    };
    const LibraryJob<Found> job{
        [all = request.all](const std::string& library, LibrarySource, LibraryFindings<Found>& findings) {
            findings.add(countSymbols(library, all));
        },
        [&](const std::string& library, std::vector<Found>& found) {
            for (const Found& each : found) show(library, each);
        },
        [&](const std::string& directory, const std::string& sentence) {
            output.error(directory, sentence);
            if (json) json->error(directory, sentence);
            status = ExitTrouble;
        }};
    walkLibraries(request.directories, WalkReach::Directory, job, output);
    if (json) json->finish();
    return status;
}

}  // namespace tarsen::cli
