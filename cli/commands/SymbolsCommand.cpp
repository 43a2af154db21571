// tarsen symbols [--all] [--json] LIBRARY...
#include <array>
#include <cstddef>

#include "cli/commands/Commands.h"
#include "cli/library/LibrarySymbols.h"
#include "cli/sources/LibrarySources.h"

namespace tarsen::cli {

namespace {

// Entries handed to the reporter in runs, one call for many: the way a long
// listing goes. A run is handed on before the walk reads on, while its names
// are valid.
class Runs {
public:
    explicit Runs(Reporter& reporter) : reporter_(reporter) {}

    void add(const SymbolEntry& entry) {
        held_[count_++] = entry;
        if (count_ == held_.size()) flush();
    }
    void flush() {
        if (count_ == 0) return;
        reporter_.symbols(std::span<const SymbolEntry>(held_.data(), count_));
        count_ = 0;
    }

private:
    Reporter& reporter_;
    std::array<SymbolEntry, 256> held_;
    std::size_t count_ = 0;
};

// The libraries one LIBRARY names: with several named, or an archive's
// several, each is named in the text.
class Listing final : public LibraryVisitor {
public:
    Listing(const std::string& named, bool several, bool all, Reporter& reporter)
        : named_(named), several_(several), all_(all), reporter_(reporter) {}

    void library(const std::string& path, LibraryFile& library) override {
        reporter_.beginLibrary(path, several_ || path != named_);
        try {
            Runs runs(reporter_);
            const std::vector<Finding> damage = readSymbols(
                library,
                [&](const SymbolEntry& entry) {
                    if (entry.listed || all_) runs.add(entry);
                },
                [&] { runs.flush(); });
            runs.flush();
            reporter_.endLibrary();
            if (!damage.empty()) {
                reporter_.failure(path, damagedSentence(damage), Failure::Said);
                troubled_ = true;
            }
        } catch (const LibraryFailure& fault) {
            failed(path, fault);
        }
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        reporter_.failure(path, failure.what(), Failure::Result);
        troubled_ = true;
    }
    bool troubled() const { return troubled_; }

private:
    const std::string& named_;
    bool several_;
    bool all_;
    Reporter& reporter_;
    bool troubled_ = false;
};

}  // namespace

int listSymbols(const Request& request, Reporter& reporter) {
    const std::vector<std::string>& libraries = request.words(SymbolsLibraries);
    int status = ExitSuccess;
    for (const std::string& library : libraries) {
        Listing listing(library, libraries.size() >= 2, request.has(AllFlag), reporter);
        visitNamed(library, listing);
        if (listing.troubled()) status = ExitTrouble;
    }
    return status;
}

}  // namespace tarsen::cli
