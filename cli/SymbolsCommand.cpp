// tarsen symbols [--all] [--json] LIBRARY...
#include <array>
#include <cstddef>

#include "cli/Commands.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

LibrarySource sourceOf(const std::string& library) {
    return library == "-" ? LibrarySource::StandardInput : LibrarySource::Named;
}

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

}  // namespace

int listSymbols(const Request& request, Reporter& reporter) {
    const std::vector<std::string>& libraries = request.operands("LIBRARY");
    const bool all = request.has(AllFlag);
    int status = ExitSuccess;
    for (const std::string& library : libraries) {
        reporter.beginLibrary(library, libraries.size() >= 2);
        try {
            Runs runs(reporter);
            readSymbols(
                library, sourceOf(library),
                [&](const SymbolEntry& entry) {
                    if (entry.listed || all) runs.add(entry);
                },
                [&] { runs.flush(); });
            runs.flush();
            reporter.endLibrary();
        } catch (const LibraryFailure& fault) {
            reporter.failed(library, fault.what());
            status = ExitTrouble;
        }
    }
    return status;
}

}  // namespace tarsen::cli
