// tarsen find [--json] NAME [PATH...]
#include <vector>

#include "cli/Commands.h"
#include "cli/HostFiles.h"
#include "cli/JsonOutput.h"
#include "cli/LibraryFiles.h"
#include "cli/LibrarySymbols.h"
#include "cli/NamePattern.h"

namespace tarsen::cli {

namespace {

class Search {
public:
    Search(const FindRequest& request, Output& output)
        : pattern_(typedName(request.name, output.encoding())), json_(request.json), output_(output) {}

    // A PATH as named: a directory is walked, anything else read as a library.
    void searchPath(const std::string& path) {
        EntryKind kind;
        try {
            kind = kindOf(path.empty() ? "." : path);
        } catch (const HostError& fault) {
            trouble(path, fault.what());
            return;
        }
        if (kind != EntryKind::Directory) {
            searchLibrary(path, true);
            return;
        }
        std::vector<std::string> libraries;
        try {
            libraries = librariesUnder(path, [&](const std::string& directory, const char* sentence) {
                trouble(directory, sentence);
            });
        } catch (const HostError& fault) {
            trouble(path, fault.what());
            return;
        }
        for (const std::string& library : libraries) searchLibrary(library, false);
    }

    int finish() {
        if (json_) writeJson(matches_, output_);
        if (troubled_) return ExitTrouble;
        return found_ ? ExitSuccess : ExitNothingFound;
    }

private:
    // A library named on the command line that is not one is the user's
    // mistake; one met in a walk is only skipped.
    void searchLibrary(const std::string& library, bool named) {
        try {
            readSymbols(library, [&](Table table, std::string_view name, bool) {
                if (pattern_.matches(name)) report(library, table, name);
            });
        } catch (const LibraryFailure& fault) {
            if (fault.notValid() && !named)
                output_.error(library, fault.what());
            else
                trouble(library, fault.what());
        }
    }

    void report(const std::string& library, Table table, std::string_view name) {
        found_ = true;
        if (json_) {
            matches_.push_back(Json{{"path", jsonPath(library)}, {"table", tableWord(table)}, {"name", jsonName(name)}});
            return;
        }
        std::string& line = output_.line();
        line = shownPath(library, output_.encoding());
        line += ": ";
        line += tableWord(table);
        line += ' ';
        appendName(line, name, output_.encoding());
        output_.endLine();
    }

    void trouble(const std::string& path, const char* sentence) {
        output_.error(path.empty() ? "." : path, sentence);
        troubled_ = true;
    }

    NamePattern pattern_;
    bool json_;
    Output& output_;
    Json matches_ = Json::array();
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
