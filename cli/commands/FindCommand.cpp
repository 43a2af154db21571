// tarsen find [--json] NAME [PATH...]
#include <string>
#include <vector>

#include "cli/commands/Commands.h"
#include "cli/commands/LibrarySearch.h"
#include "cli/library/NamePattern.h"

namespace tarsen::cli {

namespace {

struct Match {
    SymbolTable table = SymbolTable::Code;
    std::string name;
};

}  // namespace

// Each PATH (none: the current directory, its paths without "./"): a
// directory is walked, anything else read as a library or an archive.
int findSymbol(const Request& request, Reporter& reporter) {
    const NamePattern pattern(typedName(request.words(FindName).front(), request.encoding()));
    bool found = false;
    const bool whole = searchLibraries<Match>(
        request.words(FindPaths),
        [&](LibraryFile& library, const auto& add) {
            return readSymbols(library, [&](const SymbolEntry& entry) {
                if (pattern.matches(entry.name)) add(Match{entry.table, std::string(entry.name)});
            });
        },
        [&](const std::string& path, const Match& match) {
            found = true;
            reporter.match(path, match.table, match.name);
        },
        reporter);
    if (!whole) return ExitTrouble;
    return found ? ExitSuccess : ExitNothingFound;
}

}  // namespace tarsen::cli
