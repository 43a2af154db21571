// tarsen find [--json] NAME [PATH...]
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibraryFiles.h"
#include "cli/LibrarySources.h"
#include "cli/LibrarySymbols.h"
#include "cli/NamePattern.h"
#include "console/host/HostPaths.h"

namespace tarsen::cli {

namespace {

class Search final : public LibraryVisitor {
public:
    Search(const FindRequest& request, Output& output)
        : pattern_(typedName(request.name, output.encoding())), output_(output) {
        if (request.json) json_.emplace(output);
    }

    // A PATH as named: a directory is walked, anything else read as a
    // library or an archive.
    void searchPath(const std::string& path) {
        bool walked = false;
        try {
            walked = dos::hostEntryKind(path.empty() ? "." : path) == dos::HostEntryKind::Directory;
        } catch (const std::system_error&) {
            // What it is not said here: reading it says (it may be ARCHIVE:MEMBER).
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

    int finish() {
        if (json_) json_->finish();
        if (troubled_) return ExitTrouble;
        return found_ ? ExitSuccess : ExitNothingFound;
    }

    void library(const std::string& path, LibraryFile& library) override {
        try {
            readSymbols(library, [&](const SymbolEntry& entry) {
                if (pattern_.matches(entry.name)) report(path, entry.table, entry.name);
            });
        } catch (const LibraryFailure& failure) {
            failed(path, failure);
        }
    }

    // A library named on the command line that is not one is the user's
    // mistake; one met in a walk, or in an archive, is only skipped.
    void failed(const std::string& path, const LibraryFailure& failure) override {
        if (failure.notValid() && !(named_ && path == *named_))
            output_.error(path, failure.what());
        else
            trouble(path, failure.what());
    }

private:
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
    const std::string* named_ = nullptr;  // the PATH being read, when it is no directory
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
