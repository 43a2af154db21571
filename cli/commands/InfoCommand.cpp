// tarsen info [--json] LIBRARY...
#include <string>

#include "cli/commands/Commands.h"
#include "cli/library/LibraryCheck.h"
#include "cli/sources/LibrarySources.h"

namespace tarsen::cli {

namespace {

class Info final : public LibraryVisitor {
public:
    explicit Info(Reporter& reporter) : reporter_(reporter) {}

    void library(const std::string& path, LibraryFile& library) override { show(path, library); }
    // What could be read is shown also of a file that is not a library.
    void notALibrary(const std::string& path, LibraryFile& library) override {
        show(path, library);
        status_ = ExitTrouble;
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        reporter_.failed(path, failure.what());
        status_ = ExitTrouble;
    }

    int status() const { return status_; }

private:
    void show(const std::string& path, LibraryFile& library) {
        LibraryFacts facts;
        try {
            facts = asLibraryFailure([&] { return checkLibrary(library); });
        } catch (const LibraryFailure& failure) {
            return failed(path, failure);
        }
        reporter_.facts(path, facts);
        if (facts.valid && !facts.verdict.sound()) {
            reporter_.trouble(path, damagedSentence(facts.verdict.damage));
            status_ = ExitTrouble;
        }
    }

    Reporter& reporter_;
    int status_ = ExitSuccess;
};

}  // namespace

int showInfo(const Request& request, Reporter& reporter) {
    Info info(reporter);
    for (const std::string& library : request.operands("LIBRARY")) visitNamed(library, info);
    return info.status();
}

}  // namespace tarsen::cli
