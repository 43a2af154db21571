// tarsen symbols [--all] [--json] LIBRARY...
#include <algorithm>
#include <optional>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibrarySources.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

// Lines "code NAME" / "data NAME", after "LIBRARY: " when several are named.
// Flattened: a line's checks and copies belong in the walk's loop, not
// behind a call per entry.
[[gnu::flatten]] void listAsText(const std::string& path, LibraryFile& library, bool all, bool prefixed,
                                 Output& output) {
    const std::string prefix = prefixed ? shownPath(path, output.encoding()) + ": " : "";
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

// One library's object, {"path", "code": [...], "data": [...]}, written as
// its names come. It is begun at the first name, so that a library that
// fails before any is {"path", "error"} alone; one that fails later keeps
// the names read, and "error" after them.
class JsonListing {
public:
    JsonListing(JsonOutput& json, const std::string& path) : json_(json), path_(path) {}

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
        if (at_ == At::Nothing) return json_.error(path_, sentence);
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
                json_.path(path_);
            } else {
                json_.endArray();
            }
            at_ = at_ == At::Nothing ? At::Code : At::Data;
            json_.key(at_ == At::Code ? "code" : "data");
            json_.beginArray();
        }
    }

    JsonOutput& json_;
    const std::string& path_;
    At at_ = At::Nothing;
};

void listAsJson(LibraryFile& library, bool all, JsonListing& listing) {
    readSymbols(library, [&](const SymbolEntry& entry) {
        if (entry.listed || all) listing.add(entry);
    });
    listing.finish();
}

// The libraries one argument names: with several arguments, or an archive's
// several libraries, each line starts with the library's path.
class Listing final : public LibraryVisitor {
public:
    Listing(const std::string& named, bool all, bool several, Output& output, std::optional<JsonOutput>& json)
        : named_(named), all_(all), several_(several), output_(output), json_(json) {}

    void library(const std::string& path, LibraryFile& library) override {
        std::optional<JsonListing> listing;
        if (json_) listing.emplace(*json_, path);
        try {
            if (listing)
                listAsJson(library, all_, *listing);
            else
                listAsText(path, library, all_, several_ || path != named_, output_);
        } catch (const LibraryFailure& failure) {
            output_.error(path, failure.what());
            if (listing) listing->fail(failure.what());
            troubled_ = true;
        }
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        output_.error(path, failure.what());
        if (json_) json_->error(path, failure.what());
        troubled_ = true;
    }
    bool troubled() const { return troubled_; }

private:
    const std::string& named_;
    bool all_;
    bool several_;
    Output& output_;
    std::optional<JsonOutput>& json_;
    bool troubled_ = false;
};

}  // namespace

int listSymbols(const SymbolsRequest& request, Output& output) {
    int status = ExitSuccess;
    std::optional<JsonOutput> json;
    if (request.json) json.emplace(output);
    for (const std::string& named : request.libraries) {
        Listing listing(named, request.all, request.libraries.size() >= 2, output, json);
        visitNamed(named, listing);
        if (listing.troubled()) status = ExitTrouble;
    }
    if (json) json->finish();
    return status;
}

}  // namespace tarsen::cli
