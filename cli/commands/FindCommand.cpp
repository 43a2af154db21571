// tarsen find [--json] NAME [PATH...]
#include <string>
#include <vector>

#include "cli/commands/Commands.h"
#include "cli/library/LibrarySymbols.h"
#include "cli/library/NamePattern.h"
#include "cli/sources/LibrarySources.h"
#include "cli/walk/LibraryWalk.h"

namespace tarsen::cli {

namespace {

// A match, or why a library could not be searched: trouble when that is the
// user's mistake (a library named on the command line that is not one) or it
// cannot be read; one met in a walk, or in an archive, that is not one is
// only skipped. A damaged library's matches are followed by its damage, as
// trouble.
struct Found {
    enum class Kind { Match, Skipped, Trouble } kind;
    FoundLibrary library;
    SymbolTable table;
    std::string text;  // the name matched, or the failure's sentence
};

// On a pool thread: what one path holds, into findings.
class Searching final : public LibraryVisitor {
public:
    Searching(const NamePattern& pattern, const std::string& path, bool named, LibraryFindings<Found>& findings)
        : pattern_(pattern), path_(path), named_(named), findings_(findings) {}

    void library(const std::string& path, LibraryFile& library) override {
        try {
            const std::vector<Finding> damage = readSymbols(library, [&](const SymbolEntry& entry) {
                if (pattern_.matches(entry.name))
                    findings_.add(
                        Found{Found::Kind::Match, FoundLibrary(path_, path), entry.table, std::string(entry.name)});
            });
            if (!damage.empty())
                findings_.add(
                    Found{Found::Kind::Trouble, FoundLibrary(path_, path), SymbolTable::Code, damagedSentence(damage)});
        } catch (const LibraryFailure& fault) {
            failed(path, fault);
        }
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        const bool trouble = !failure.notValid() || (named_ && path == path_);
        findings_.add(Found{trouble ? Found::Kind::Trouble : Found::Kind::Skipped, FoundLibrary(path_, path),
                            SymbolTable::Code, failure.what()});
    }

private:
    const NamePattern& pattern_;
    const std::string& path_;
    bool named_;
    LibraryFindings<Found>& findings_;
};

class Search {
public:
    Search(const Request& request, Reporter& reporter)
        : pattern_(typedName(request.operands("NAME").front(), request.encoding())), reporter_(reporter) {}

    // Each PATH (none: the current directory, its paths without "./"): a
    // directory is walked, anything else read as a library or an archive.
    int run(const std::vector<std::string>& paths) {
        const LibraryJob<Found> job{
            [this](const std::string& path, bool named, LibraryFindings<Found>& findings) {
                Searching searching(pattern_, path, named, findings);
                visitStep(path, named, searching);
            },
            [this](const std::string& path, const std::vector<Found>& found) {
                for (const Found& each : found) show(each.library.path(path), each);
            },
            [this](const std::string& path, const std::string& sentence) { trouble(path, sentence); }};
        walkLibraries(paths, WalkReach::Tree, job, reporter_);
        if (troubled_) return ExitTrouble;
        return found_ ? ExitSuccess : ExitNothingFound;
    }

private:
    void show(const std::string& path, const Found& found) {
        switch (found.kind) {
        case Found::Kind::Match:
            found_ = true;
            return reporter_.match(path, found.table, found.text);
        case Found::Kind::Skipped: return reporter_.trouble(path, found.text);
        case Found::Kind::Trouble: return trouble(path, found.text);
        }
    }

    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.trouble(hostPath(path), sentence);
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
