// tarsen find [--json] NAME [PATH...]
#include <new>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/LibraryFiles.h"
#include "cli/LibrarySymbols.h"
#include "cli/NamePattern.h"
#include "console/host/HostPaths.h"

namespace tarsen::cli {

namespace {

class Search {
public:
    Search(const Request& request, Reporter& reporter)
        : pattern_(typedName(request.operands("NAME").front(), request.encoding())), reporter_(reporter) {}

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

    int status() const {
        if (troubled_) return ExitTrouble;
        return found_ ? ExitSuccess : ExitNothingFound;
    }

private:
    // A library named on the command line that is not one is the user's
    // mistake; one met in a walk is only skipped.
    void searchLibrary(const std::string& library, bool named) {
        try {
            readSymbols(library, named ? LibrarySource::Named : LibrarySource::Found, [&](const SymbolEntry& entry) {
                if (!pattern_.matches(entry.name)) return;
                found_ = true;
                reporter_.match(library, entry.table, entry.name);
            });
        } catch (const LibraryFailure& fault) {
            if (fault.notValid() && !named)
                reporter_.trouble(library, fault.what());
            else
                trouble(library, fault.what());
        }
    }

    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.trouble(path.empty() ? "." : path, sentence);
        troubled_ = true;
    }

    NamePattern pattern_;
    Reporter& reporter_;
    bool found_ = false;
    bool troubled_ = false;
};

}  // namespace

int findSymbol(const Request& request, Reporter& reporter) {
    Search search(request, reporter);
    const std::vector<std::string>& paths = request.operands("PATH");
    if (paths.empty())
        search.searchPath("");  // the current directory, its paths without "./"
    for (const std::string& path : paths) search.searchPath(path);
    return search.status();
}

}  // namespace tarsen::cli
