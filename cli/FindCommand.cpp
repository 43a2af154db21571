// tarsen find [--json] NAME [PATH...]
#include <string>
#include <vector>

#include "cli/Commands.h"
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
    Search(const Request& request, Reporter& reporter)
        : pattern_(typedName(request.operands("NAME").front(), request.encoding())), reporter_(reporter) {}

    // Each PATH (none: the current directory, its paths without "./"): a
    // directory is walked, anything else read as a library.
    int run(const std::vector<std::string>& paths) {
        const LibraryJob<Found> job{
            [this](const std::string& library, LibrarySource source, LibraryFindings<Found>& findings) {
                search(library, source, findings);
            },
            [this](const std::string& library, std::vector<Found>& found) {
                for (const Found& each : found) show(library, each);
            },
            [this](const std::string& path, const std::string& sentence) { trouble(path, sentence); }};
        walkLibraries(paths, WalkReach::Tree, job, reporter_);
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
        switch (found.kind) {
        case Found::Kind::Match:
            found_ = true;
            return reporter_.match(library, found.table, found.text);
        case Found::Kind::Skipped: return reporter_.trouble(library, found.text);
        case Found::Kind::Trouble: return trouble(library, found.text);
        }
    }

    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.trouble(path, sentence);
        troubled_ = true;
    }

    const NamePattern pattern_;
    Reporter& reporter_;
    bool found_ = false;
    bool troubled_ = false;
};

}  // namespace

int findSymbol(const Request& request, Reporter& reporter) {
    return Search(request, reporter).run(request.operands("PATH"));
}

}  // namespace tarsen::cli
