// tarsen check [--json] PATH...
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/LibraryCheck.h"
#include "cli/LibraryPaths.h"

namespace tarsen::cli {

namespace {

class Check final : public LibraryVisitor {
public:
    explicit Check(Reporter& reporter) : reporter_(reporter) {}

    void library(const std::string& path, LibraryFile& library) override {
        LibraryFacts facts;
        try {
            facts = asLibraryFailure([&] { return checkLibrary(library); });
        } catch (const LibraryFailure& failure) {
            return failed(path, failure);
        }
        problems_ = problems_ || !facts.problems.empty();
        reporter_.checked(path, facts.problems);
    }

    // One that is not a library is a problem of its own; what cannot be
    // read is trouble.
    void failed(const std::string& path, const LibraryFailure& failure) override {
        if (failure.notValid()) {
            problems_ = true;
            return reporter_.checked(path, {NotAQuickLibrary});
        }
        unreadable(path, failure.what());
    }

    void unreadable(const std::string& path, const std::string& sentence) {
        reporter_.failed(path, sentence);
        troubled_ = true;
    }

    int status() const {
        if (troubled_) return ExitTrouble;
        return problems_ ? ExitNotAllWell : ExitSuccess;
    }

private:
    Reporter& reporter_;
    bool problems_ = false;
    bool troubled_ = false;
};

}  // namespace

int checkLibraries(const Request& request, Reporter& reporter) {
    Check check(reporter);
    visitPaths(request.operands("PATH"), check,
               [&](const std::string& path, const std::string& sentence) { check.unreadable(path, sentence); });
    return check.status();
}

}  // namespace tarsen::cli
