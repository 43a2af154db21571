// tarsen check [--json] PATH...
#include <string>
#include <vector>

#include "cli/commands/Commands.h"
#include "cli/commands/Verdicts.h"
#include "cli/library/LibraryCheck.h"
#include "cli/sources/LibrarySources.h"
#include "cli/walk/LibraryWalk.h"

namespace tarsen::cli {

namespace {

// What a library was found to be (a file that is not one has its one
// finding), or why a path gives no library.
struct Found {
    FoundLibrary library;
    bool read;
    Verdict verdict;
    std::string sentence;  // where it could not be read
};

// On a pool thread: what one path holds, into findings.
class Checking final : public LibraryVisitor {
public:
    Checking(const std::string& path, LibraryFindings<Found>& findings) : path_(path), findings_(findings) {}

    void library(const std::string& path, LibraryFile& library) override {
        try {
            findings_.add(Found{FoundLibrary(path_, path), true,
                                asLibraryFailure([&] { return checkLibrary(library); }).verdict, {}});
        } catch (const LibraryFailure& failure) {
            failed(path, failure);
        }
    }
    // One that is not a library is a problem of its own, met in a walk or
    // named; what cannot be read is trouble.
    void failed(const std::string& path, const LibraryFailure& failure) override {
        if (failure.notValid())
            findings_.add(Found{FoundLibrary(path_, path), true, Verdict{{notAQuickLibrary()}, {}}, {}});
        else
            findings_.add(Found{FoundLibrary(path_, path), false, {}, failure.what()});
    }

private:
    const std::string& path_;
    LibraryFindings<Found>& findings_;
};

class Check {
public:
    explicit Check(Reporter& reporter) : reporter_(reporter) {}

    int run(const std::vector<std::string>& paths) {
        const LibraryJob<Found> job{
            [](const std::string& path, bool named, LibraryFindings<Found>& findings) {
                Checking checking(path, findings);
                visitStep(path, named, checking);
            },
            [this](const std::string& path, const std::vector<Found>& found) {
                for (const Found& each : found) show(each.library.path(path), each);
            },
            [this](const std::string& path, const std::string& sentence) { unreadable(path, sentence); }};
        walkLibraries(paths, WalkReach::Tree, job, reporter_);
        if (troubled_) return ExitTrouble;
        return damaged_ ? ExitNotAllWell : ExitSuccess;
    }

private:
    void show(const std::string& path, const Found& found) {
        if (!found.read) return unreadable(path, found.sentence);
        damaged_ = damaged_ || !found.verdict.sound();
        // "PATH: ok", or "PATH: " and the damage and the notes ("note: ...").
        Record line;
        line.path("path", path).text(": ").text(verdictLine(found.verdict));
        findingWords(line, "problems", found.verdict.damage, {}, Form::Json);
        findingWords(line, "notes", found.verdict.notes, {}, Form::Json);
        findingCodes(line, found.verdict);
        reporter_.print(line);
    }

    void unreadable(const std::string& path, const std::string& sentence) {
        reporter_.failure(hostPath(path), sentence, Failure::Result);
        troubled_ = true;
    }

    Reporter& reporter_;
    bool damaged_ = false;  // notes alone are no damage
    bool troubled_ = false;
};

}  // namespace

int checkLibraries(const Request& request, Reporter& reporter) {
    return Check(reporter).run(request.words(CheckPaths));
}

}  // namespace tarsen::cli
