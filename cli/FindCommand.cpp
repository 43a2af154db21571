// tarsen find [--json] NAME [PATH...]
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/LibraryPaths.h"
#include "cli/NamePattern.h"

namespace tarsen::cli {

namespace {

class Search final : public LibraryVisitor {
public:
    Search(const Request& request, Reporter& reporter)
        : pattern_(typedName(request.operands("NAME").front(), request.encoding())),
          paths_(request.operands("PATH")),
          reporter_(reporter) {}

    int run() {
        visitPaths(paths_, *this,
                   [&](const std::string& path, const std::string& sentence) { trouble(path, sentence); });
        return status();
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

    void failed(const std::string& path, const LibraryFailure& failure) override {
        if (onlySkipped(paths_, path, failure))
            reporter_.trouble(path, failure.what());
        else
            trouble(path, failure.what());
    }

private:
    int status() const {
        if (troubled_) return ExitTrouble;
        return found_ ? ExitSuccess : ExitNothingFound;
    }

    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.trouble(path.empty() ? "." : path, sentence);
        troubled_ = true;
    }

    NamePattern pattern_;
    const std::vector<std::string>& paths_;
    Reporter& reporter_;
    bool found_ = false;
    bool troubled_ = false;
};

}  // namespace

int findSymbol(const Request& request, Reporter& reporter) { return Search(request, reporter).run(); }

}  // namespace tarsen::cli
