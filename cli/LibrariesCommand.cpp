// tarsen libraries [--all] [--json] [DIRECTORY...]
#include <new>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/LibraryFiles.h"
#include "cli/LibrarySources.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

// Each library's counts, or why it has none.
class Counting final : public LibraryVisitor {
public:
    Counting(bool all, Reporter& reporter) : all_(all), reporter_(reporter) {}

    void library(const std::string& path, LibraryFile& library) override {
        long code = 0, data = 0;
        try {
            readSymbols(library, [&](const SymbolEntry& entry) {
                if (entry.listed || all_) ++(entry.table == SymbolTable::Code ? code : data);
            });
        } catch (const LibraryFailure& fault) {
            return failed(path, fault);
        }
        reporter_.counts(path, code, data);
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        troubled_ = true;
        reporter_.notCounted(path, failure);
    }
    bool troubled() const { return troubled_; }

private:
    bool all_;
    Reporter& reporter_;
    bool troubled_ = false;
};

}  // namespace

int listLibraries(const Request& request, Reporter& reporter) {
    // The current directory, not named: its libraries by their names alone.
    const std::vector<std::string>& named = request.operands("DIRECTORY");
    const std::vector<std::string> directories = named.empty() ? std::vector<std::string>{""} : named;
    int status = ExitSuccess;
    Counting counting(request.has(AllFlag), reporter);
    for (const std::string& directory : directories) {
        const auto unreadable = [&](std::string_view sentence) {
            reporter.failed(directory.empty() ? "." : directory, sentence);
            status = ExitTrouble;
        };
        std::vector<std::string> libraries;
        try {
            libraries = librariesIn(directory);
        } catch (const std::system_error& fault) {
            unreadable(fault.code().message());
            continue;
        } catch (const std::bad_alloc&) {
            unreadable(OutOfMemory);
            continue;
        }
        for (const std::string& library : libraries) visitFound(library, counting);
    }
    return counting.troubled() ? ExitTrouble : status;
}

}  // namespace tarsen::cli
