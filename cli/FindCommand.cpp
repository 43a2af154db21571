// tarsen find [--json] NAME [PATH...]
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibraryFiles.h"
#include "cli/LibrarySymbols.h"
#include "cli/NamePattern.h"
#include "console/host/HostPaths.h"

namespace tarsen::cli {

namespace {

class Search {
public:
    Search(const FindRequest& request, Output& output)
        : pattern_(typedName(request.name, output.encoding())), output_(output) {
        if (request.json) json_.emplace(output);
    }

    // A PATH as named: a directory is walked, anything else read as a library.
    void searchPath(const std::string& path) {
        dos::HostEntryKind kind;
        try {
            kind = dos::hostEntryKind(path.empty() ? "." : path);
        } catch (const std::system_error& fault) {
            trouble(path, fault.code().message());
            return;
        }
        if (kind != dos::HostEntryKind::Directory) {
            searchLibrary(path, true);
            return;
        }
        std::vector<std::string> libraries;
        try {
            libraries = librariesUnder(path, [&](const std::string& directory, const std::string& sentence) {
                trouble(directory, sentence);
            });
        } catch (const std::system_error& fault) {
            trouble(path, fault.code().message());
            return;
        } catch (const std::bad_alloc&) {
            trouble(path, OutOfMemory);
            return;
        }
        for (const std::string& library : libraries) searchLibrary(library, false);
    }

    int finish() {
        if (json_) json_->finish();
        if (troubled_) return ExitTrouble;
        return found_ ? ExitSuccess : ExitNothingFound;
    }

private:
    // A library named on the command line that is not one is the user's
    // mistake; one met in a walk is only skipped.
    void searchLibrary(const std::string& library, bool named) {
        try {
            readSymbols(library, named ? LibrarySource::Named : LibrarySource::Found, [&](const SymbolEntry& entry) {
                if (pattern_.matches(entry.name)) report(library, entry.table, entry.name);
            });
        } catch (const LibraryFailure& fault) {
            if (fault.notValid() && !named)
                output_.error(library, fault.what());
            else
                trouble(library, fault.what());
        }
    }

    void report(const std::string& library, SymbolTable table, std::string_view name) {
        found_ = true;
        if (json_) {
            json_->beginObject();
            json_->path(library);
            json_->key("table");
            json_->text(tableWord(table));
            json_->key("name");
            json_->name(name);
            json_->endObject();
            return;
        }
        output_.addPath(library);
        output_.add(": ");
        output_.add(tableWordAndBlank(table));
        output_.addName(name);
        output_.endLine();
    }

    void trouble(const std::string& path, const std::string& sentence) {
        output_.error(path.empty() ? "." : path, sentence);
        troubled_ = true;
    }

    NamePattern pattern_;
    Output& output_;
    std::optional<JsonOutput> json_;
    bool found_ = false;
    bool troubled_ = false;
};

}  // namespace

int findSymbol(const FindRequest& request, Output& output) {
    Search search(request, output);
    if (request.paths.empty())
        search.searchPath("");  // the current directory, its paths without "./"
    for (const std::string& path : request.paths) search.searchPath(path);
    return search.finish();
}

}  // namespace tarsen::cli
