// tarsen libraries [--all] [--json] [DIRECTORY...]
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/LibrarySources.h"
#include "cli/LibrarySymbols.h"
#include "cli/LibraryWalk.h"

namespace tarsen::cli {

namespace {

// A library's counts, or why it has none.
struct Counted {
    std::string path;  // an archive's member as ARCHIVE:MEMBER
    long code = 0;
    long data = 0;
    std::optional<LibraryFailure> failure;
};

// On a pool thread: the libraries one file holds, counted into findings.
class Counting final : public LibraryVisitor {
public:
    Counting(bool all, LibraryFindings<Counted>& findings) : all_(all), findings_(findings) {}

    void library(const std::string& path, LibraryFile& library) override {
        Counted counted{path, 0, 0, std::nullopt};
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
        findings_.add(Counted{path, 0, 0, failure});
    }

private:
    bool all_;
    LibraryFindings<Counted>& findings_;
};

}  // namespace

int listLibraries(const Request& request, Reporter& reporter) {
    int status = ExitSuccess;
    const LibraryJob<Counted> job{
        [all = request.has(AllFlag)](const std::string& path, bool, LibraryFindings<Counted>& findings) {
            Counting counting(all, findings);
            visitFound(path, counting);
        },
        [&](const std::vector<Counted>& found) {
            for (const Counted& each : found) {
                if (!each.failure) {
                    reporter.counts(each.path, each.code, each.data);
                    continue;
                }
                reporter.notCounted(each.path, *each.failure);
                status = ExitTrouble;
            }
        },
        [&](const std::string& directory, const std::string& sentence) {
            reporter.failed(directory, sentence);
            status = ExitTrouble;
        }};
    // The current directory, not named: its libraries by their names alone.
    walkLibraries(request.operands("DIRECTORY"), WalkReach::Directory, job, reporter);
    return status;
}

}  // namespace tarsen::cli
