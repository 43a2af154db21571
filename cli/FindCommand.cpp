// tarsen find [--json] NAME [PATH...]
#include <new>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/LibraryFiles.h"
#include "cli/LibrarySources.h"
#include "cli/LibrarySymbols.h"
#include "cli/NamePattern.h"
#include "console/host/HostPaths.h"

namespace tarsen::cli {

namespace {

class Search final : public LibraryVisitor {
public:
    Search(const Request& request, Reporter& reporter)
        : pattern_(typedName(request.operands("NAME").front(), request.encoding())), reporter_(reporter) {}

    // A PATH as named: a directory is walked, anything else read as a
    // library or an archive.
    void searchPath(const std::string& path) {
        bool walked = false;
        try {
            walked = dos::hostEntryKind(path.empty() ? "." : path) == dos::HostEntryKind::Directory;
        } catch (const std::system_error&) {
            // Reading it says what it is not (it may be ARCHIVE:MEMBER).
        }
        if (!walked) {
            named_ = &path;
            visitNamed(path, *this);
            return;
        }
        named_ = nullptr;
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
        for (const std::string& library : libraries) visitFound(library, *this);
    }

    int status() const {
        if (troubled_) return ExitTrouble;
        return found_ ? ExitSuccess : ExitNothingFound;
    }

    void library(const std::string& path, LibraryFile& library) override {
        try {
            readSymbols(library, [&](const SymbolEntry& entry) {
                if (!pattern_.matches(entry.name)) return;
                found_ = true;
                reporter_.match(path, entry.table, entry.name);
            });
        } catch (const LibraryFailure& fault) {
            failed(path, fault);
        }
    }

    // A library named on the command line that is not one is the user's
    // mistake; one met in a walk, or in an archive, is only skipped.
    void failed(const std::string& path, const LibraryFailure& failure) override {
        if (failure.notValid() && !(named_ && path == *named_))
            reporter_.trouble(path, failure.what());
        else
            trouble(path, failure.what());
    }

private:
    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.trouble(path.empty() ? "." : path, sentence);
        troubled_ = true;
    }

    NamePattern pattern_;
    Reporter& reporter_;
    const std::string* named_ = nullptr;  // the PATH being read, when it is no directory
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
