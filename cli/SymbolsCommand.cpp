// tarsen symbols [--all] [--json] LIBRARY...
#include <algorithm>
#include <optional>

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
    readSymbols(library, sourceOfOperand(library), [&](const SymbolEntry& entry) {
        if (!entry.listed && !all) return;
        const std::string& start = entry.table == SymbolTable::Code ? codeStart : dataStart;
        char* at = output.reserve(start.size() + roomForName(entry.name.size()) + 1);
        at = dos::put(at, start);
        at = writeName(entry.name, output.encoding(), at);
        *at++ = '\n';
        output.commit(at);
    });
}

// One library's object, {"path", "code": [...], "data": [...]}, written as
// its names come. It is begun at the first name, so that a library that
// fails before any is {"path", "error"} alone; one that fails later keeps
// the names read, and "error" after them.
class JsonListing {
public:
    JsonListing(JsonOutput& json, const std::string& library) : json_(json), library_(library) {}

    void add(const SymbolEntry& entry) {
        reach(entry.table == SymbolTable::Code ? At::Code : At::Data);
        json_.name(entry.name);
    }
    void finish() {
        reach(At::Data);
        json_.endArray();
        json_.endObject();
    }
    void fail(std::string_view sentence) {
        if (at_ == At::Nothing) return json_.error(library_, sentence);
        reach(At::Data);
        json_.endArray();
        json_.key("error");
        json_.text(sentence);
        json_.endObject();
    }

private:
    enum class At { Nothing, Code, Data };

    // Opens the object and the tables' arrays up to the table's own.
    void reach(At table) {
        while (at_ < table) {
            if (at_ == At::Nothing) {
                json_.beginObject();
                json_.path(library_);
            } else {
                json_.endArray();
            }
            at_ = at_ == At::Nothing ? At::Code : At::Data;
            json_.key(at_ == At::Code ? "code" : "data");
            json_.beginArray();
        }
    }

    JsonOutput& json_;
    const std::string& library_;
    At at_ = At::Nothing;
};

void listAsJson(const std::string& library, bool all, JsonListing& listing) {
    readSymbols(library, sourceOfOperand(library), [&](const SymbolEntry& entry) {
        if (entry.listed || all) listing.add(entry);
    });
    listing.finish();
}

}  // namespace

int listSymbols(const SymbolsRequest& request, Output& output) {
    const bool prefixed = request.libraries.size() >= 2;
    int status = ExitSuccess;
    std::optional<JsonOutput> json;
    if (request.json) json.emplace(output);
    for (const std::string& library : request.libraries) {
        std::optional<JsonListing> listing;
        if (json) listing.emplace(*json, library);
        try {
            if (listing)
                listAsJson(library, request.all, *listing);
            else
                listAsText(library, request.all, prefixed, output);
        } catch (const LibraryFailure& fault) {
            output.error(library, fault.what());
            if (listing) listing->fail(fault.what());
            status = ExitTrouble;
        }
    }
    if (json) json->finish();
    return status;
}

}  // namespace tarsen::cli
