// tarsen libraries [--all] [--json] [DIRECTORY...], a DIRECTORY an archive or a folder in one too
#include <optional>
#include <string>
#include <vector>

#include "cli/commands/Commands.h"
#include "cli/library/LibrarySymbols.h"
#include "cli/sources/LibrarySources.h"
#include "cli/walk/LibraryWalk.h"

namespace tarsen::cli {

namespace {

// A library's counts, or why it has none.
struct Counted {
    FoundLibrary library;
    long code = 0;
    long data = 0;
    std::optional<LibraryFailure> failure;
    // A path named that gives no libraries stands as a directory that cannot be read does.
    Failure how = Failure::Listed;
};

// On a pool thread: the libraries one file holds, counted into findings.
class Counting final : public LibraryVisitor {
public:
    Counting(const std::string& path, bool named, bool all, LibraryFindings<Counted>& findings)
        : path_(path), named_(named), all_(all), findings_(findings) {}

    void library(const std::string& path, LibraryFile& library) override {
        Counted counted{FoundLibrary(path_, path), 0, 0, std::nullopt, Failure::Listed};
        try {
            readSymbols(library, [&](const SymbolEntry& entry) {
                if (entry.listed || all_) ++(entry.table == SymbolTable::Code ? counted.code : counted.data);
            });
        } catch (const LibraryFailure& fault) {
            return failed(path, fault);
        }
        findings_.add(std::move(counted));
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        const Failure how = named_ && path == path_ ? Failure::Result : Failure::Listed;
        findings_.add(Counted{FoundLibrary(path_, path), 0, 0, failure, how});
    }

private:
    const std::string& path_;
    bool named_;
    bool all_;
    LibraryFindings<Counted>& findings_;
};

}  // namespace

int listLibraries(const Request& request, Reporter& reporter) {
    int status = ExitSuccess;
    Record line;  // one for every library: its room kept
    const LibraryJob<Counted> job{
        [all = request.has(AllFlag)](const std::string& path, bool named, LibraryFindings<Counted>& findings) {
            Counting counting(path, named, all, findings);
            visitStep(path, named, counting, NamedReach::Directory);
        },
        [&](const std::string& path, const std::vector<Counted>& found) {
            for (const Counted& each : found) {
                const std::string& library = each.library.path(path);
                line.clear();
                if (!each.failure) {
                    line.path("path", library).text(": ").number("code", each.code).text(" code, ");
                    reporter.print(line.number("data", each.data).text(" data"));
                    continue;
                }
                status = ExitTrouble;
                if (!each.failure->notValid()) {
                    reporter.failure(library, each.failure->what(), each.how);
                    continue;
                }
                // A line of the listing: the directory holds it.
                reporter.print(line.path("path", library).text(": ").word("error", each.failure->what()));
            }
        },
        [&](const std::string& directory, const std::string& sentence) {
            reporter.failure(directory, sentence, Failure::Result);
            status = ExitTrouble;
        }};
    // The current directory, not named: its libraries by their names alone.
    walkLibraries(request.words(LibrariesDirectories), WalkReach::Directory, job, reporter);
    return status;
}

}  // namespace tarsen::cli
