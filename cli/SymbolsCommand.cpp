// tarsen symbols [--all] [--json] LIBRARY...
#include <algorithm>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

// Lines "code NAME" / "data NAME", after "LIBRARY: " when several are named.
// Flattened: a line's checks and copies belong in the walk's loop, not
// behind a call per entry.
[[gnu::flatten]] void listAsText(const std::string& library, bool all, bool prefixed, Output& output) {
    const std::string prefix = prefixed ? shownPath(library, output.encoding()) + ": " : "";
    const std::string codeStart = prefix + "code ", dataStart = prefix + "data ";
    readSymbols(library, [&](const SymbolEntry& entry) {
        if (!entry.listed && !all) return;
        const std::string& start = entry.table == SymbolTable::Code ? codeStart : dataStart;
        char* at = output.reserve(start.size() + roomForName(entry.name.size()) + 1);
        at = dos::put(at, start);
        at = writeName(entry.name, output.encoding(), at);
        *at++ = '\n';
        output.commit(at);
    });
}

Json listAsJson(const std::string& library, bool all) {
    Json code = Json::array(), data = Json::array();
    readSymbols(library, [&](const SymbolEntry& entry) {
        if (entry.listed || all) (entry.table == SymbolTable::Code ? code : data).push_back(jsonName(entry.name));
    });
    return Json{{"path", jsonPath(library)}, {"code", std::move(code)}, {"data", std::move(data)}};
}

}  // namespace

int listSymbols(const SymbolsRequest& request, Output& output) {
    const bool prefixed = request.libraries.size() >= 2;
    int status = ExitSuccess;
    Json listing = Json::array();
    for (const std::string& library : request.libraries) {
        try {
            if (request.json)
                listing.push_back(listAsJson(library, request.all));
            else
                listAsText(library, request.all, prefixed, output);
        } catch (const LibraryFailure& fault) {
            output.error(library, fault.what());
            if (request.json) listing.push_back(jsonError(library, fault.what()));
            status = ExitTrouble;
        }
    }
    if (request.json) writeJson(listing, output);
    return status;
}

}  // namespace tarsen::cli
