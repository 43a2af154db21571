// tarsen find [--json] NAME [PATH...]
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibrarySymbols.h"
#include "cli/LibraryWalk.h"
#include "cli/NamePattern.h"

namespace tarsen::cli {

namespace {

// A match, or why a library could not be searched: trouble when that is the
// user's mistake (a library named on the command line that is not one) or it
// cannot be read; a library met in a walk that is not one is only skipped.
struct Found {
    enum class Kind { Match, Skipped, Trouble } kind;
    SymbolTable table;
    std::string text;  // the name matched, or the failure's sentence
};

class Search {
public:
    Search(const FindRequest& request, Output& output)
        : pattern_(typedName(request.name, output.encoding())), output_(output) {
        if (request.json) json_.emplace(output);
    }

    int run(const std::vector<std::string>& paths) {
        const LibraryJob<Found> job{
            [this](const std::string& library, LibrarySource source, LibraryFindings<Found>& findings) {
                search(library, source, findings);
            },
            [this](const std::string& library, std::vector<Found>& found) {
                for (const Found& each : found) show(library, each);
            },
            [this](const std::string& path, const std::string& sentence) { trouble(path, sentence); }};
        walkLibraries(paths, WalkReach::Tree, job, output_);
        if (json_) json_->finish();
        if (troubled_) return ExitTrouble;
        return found_ ? ExitSuccess : ExitNothingFound;
    }

private:
    // On a pool thread: reads only the pattern.
    void search(const std::string& library, LibrarySource source, LibraryFindings<Found>& findings) const {
        try {
            readSymbols(library, source, [&](const SymbolEntry& entry) {
                if (pattern_.matches(entry.name))
                    findings.add(Found{Found::Kind::Match, entry.table, std::string(entry.name)});
            });
        } catch (const LibraryFailure& fault) {
            const bool trouble = !fault.notValid() || source == LibrarySource::Named;
            findings.add(Found{trouble ? Found::Kind::Trouble : Found::Kind::Skipped, SymbolTable::Code, fault.what()});
        }
    }

    void show(const std::string& library, const Found& found) {
        if (found.kind == Found::Kind::Trouble) return trouble(library, found.text);
        if (found.kind == Found::Kind::Skipped) return output_.error(library, found.text);
        found_ = true;
        if (json_) {
            json_->beginObject();
            json_->path(library);
            json_->key("table");
            json_->text(tableWord(found.table));
            json_->key("name");
            json_->name(found.text);
            json_->endObject();
            return;
        }
        output_.addPath(library);
        output_.add(": ");
        output_.add(tableWordAndBlank(found.table));
        output_.addName(found.text);
        output_.endLine();
    }

    void trouble(const std::string& path, const std::string& sentence) {
        output_.error(path, sentence);
        troubled_ = true;
    }

    const NamePattern pattern_;
    Output& output_;
    std::optional<JsonOutput> json_;
    bool found_ = false;
    bool troubled_ = false;
};

}  // namespace

int findSymbol(const FindRequest& request, Output& output) { return Search(request, output).run(request.paths); }

}  // namespace tarsen::cli
