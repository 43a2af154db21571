// tarsen need [--json] [--one] [--in PATH]... SOURCE...
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "archives/HeldBytes.h"
#include "cli/basic/BasicNames.h"
#include "cli/basic/BasicSource.h"
#include "cli/basic/LibraryChoice.h"
#include "cli/basic/NeededProcedures.h"
#include "cli/commands/Commands.h"
#include "cli/sources/LibrarySources.h"
#include "cli/walk/LibraryFiles.h"
#include "cli/walk/LibraryWalk.h"
#include "host/FaultInjection.h"
#include "host/HostCalls.h"
#include "host/HostFile.h"
#include "host/HostPaths.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

// The directory part of a path, "" for a name alone.
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool exists(const std::string& path) {
    try {
        dos::hostEntryKind(path);
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

// The file an $INCLUDE names, as DOS finds it: relative to the directory
// of the file naming it, "\" a separator as "/" is, each part of the name
// matched in any letter case (a to z) where it is not there as written.
std::string includedPath(const std::string& from, const std::string& name) {
    std::string written = name;
    std::replace(written.begin(), written.end(), '\\', '/');
    std::string path = written.starts_with('/') ? "/" : directoryOf(from);
    for (std::size_t start = 0; start < written.size();) {
        const std::size_t end = std::min(written.find('/', start), written.size());
        const std::string part = written.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        std::string next = joinPath(path, part);
        if (!exists(next)) {
            try {
                std::vector<dos::HostEntry> entries = dos::listHostDirectory(path.empty() ? "." : path);
                std::sort(entries.begin(), entries.end(),
                          [](const dos::HostEntry& a, const dos::HostEntry& b) { return a.name < b.name; });
                const auto found = std::find_if(entries.begin(), entries.end(), [&](const dos::HostEntry& entry) {
                    return dos::sameIgnoringCase(entry.name, part);
                });
                if (found != entries.end()) next = joinPath(path, found->name);
            } catch (const std::system_error&) {
                // Not there in any case: the open says why.
            }
        }
        path = std::move(next);
    }
    return path;
}

// A needed name a library holds, or why a path gives no library: trouble
// when that is the user's mistake (a --in PATH that is not one) or it cannot
// be read; one met in a walk, or in an archive, that is not one is only
// skipped.
struct Found {
    enum class Kind { Holds, Skipped, Trouble } kind;
    FoundLibrary library;
    std::size_t index;  // Holds: the needed name's
    std::string sentence;
};

// On a pool thread: which needed names the libraries a path holds hold,
// each once a library.
class Looking final : public LibraryVisitor {
public:
    Looking(const BasicNames& needed, const std::string& path, bool named, LibraryFindings<Found>& findings)
        : needed_(needed), path_(path), named_(named), findings_(findings) {}

    void library(const std::string& path, LibraryFile& library) override {
        std::vector<std::size_t> held;
        std::vector<Finding> damage;
        try {
            damage = readSymbols(library, [&](const SymbolEntry& entry) {
                if (entry.table != SymbolTable::Code) return;
                const std::optional<std::size_t> index = needed_.find(entry.name);
                if (index && std::find(held.begin(), held.end(), *index) == held.end()) held.push_back(*index);
            });
        } catch (const LibraryFailure& failure) {
            failed(path, failure);
        }
        for (const std::size_t index : held)
            findings_.add(Found{Found::Kind::Holds, FoundLibrary(path_, path), index, {}});
        if (!damage.empty())
            findings_.add(Found{Found::Kind::Trouble, FoundLibrary(path_, path), 0, damagedSentence(damage)});
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        const bool trouble = !failure.notValid() || (named_ && path == path_);
        findings_.add(
            Found{trouble ? Found::Kind::Trouble : Found::Kind::Skipped, FoundLibrary(path_, path), 0, failure.what()});
    }

private:
    const BasicNames& needed_;
    const std::string& path_;
    bool named_;
    LibraryFindings<Found>& findings_;
};

class Need {
public:
    explicit Need(Reporter& reporter) : reporter_(reporter) {}

    int run(const std::vector<std::string>& sources, const std::vector<std::string>& in, bool one) {
        for (const std::string& source : sources) read(source, dos::HostFile::Waiting::ForWriter, "");
        const std::vector<NeededProcedure> procedures = procedures_.needed();
        for (const NeededProcedure& procedure : procedures) needed_.add(procedure.name);
        holders_.resize(needed_.names().size());
        const LibraryJob<Found> job{
            [this](const std::string& path, bool named, LibraryFindings<Found>& findings) {
                Looking looking(needed_, path, named, findings);
                visitStep(path, named, looking);
            },
            [this](const std::string& path, const std::vector<Found>& found) {
                for (const Found& each : found) show(each.library.path(path), each);
            },
            [this](const std::string& path, const std::string& sentence) { trouble(path, sentence); }};
        walkLibraries(in, WalkReach::Tree, job, reporter_);
        const bool answered = one ? oneLibrary() : eachName(procedures);
        if (troubled_) return ExitTrouble;
        return answered ? ExitSuccess : ExitNotAllWell;
    }

private:
    // A line per name; whether every one is found.
    bool eachName(const std::vector<NeededProcedure>& procedures) {
        bool allFound = true;
        for (std::size_t i = 0; i < holders_.size(); ++i) {
            allFound = allFound && !holders_[i].empty();
            reporter_.needed(needed_.names()[i], holders_[i], procedures[i].uses);
        }
        return allFound;
    }

    // The libraries that alone hold every name; whether one does (or
    // nothing is needed).
    bool oneLibrary() {
        if (needed_.names().empty()) {
            reporter_.oneLibrary({}, {}, {});
            return true;
        }
        const LibraryChoice choice = chooseLibraries(held_, needed_.names().size());
        const auto paths = [&](const std::vector<std::size_t>& libraries) {
            std::vector<std::string> chosen;
            for (const std::size_t library : libraries) chosen.push_back(holding_[library]);
            return chosen;
        };
        std::vector<std::string> notFound;
        for (const std::size_t name : choice.notFound) notFound.push_back(needed_.names()[name]);
        reporter_.oneLibrary(paths(choice.alone), paths(choice.together), notFound);
        return !choice.alone.empty();
    }

    // A source and the files it includes, where they stand, each file once;
    // reachedBy, for an included file, the chain of metacommands that
    // reached it ("USE.BAS:3: $INCLUDE 'INC/A.BI'"), to name it by.
    void read(const std::string& path, dos::HostFile::Waiting waiting, const std::string& reachedBy) {
        const std::string& named = reachedBy.empty() ? path : reachedBy;
        std::string text;
        try {
            dos::HostFile file =
                path == "-" ? dos::HostFile::standardInput(host_) : dos::HostFile(host_, path, waiting);
            if (!read_.insert(file.identity()).second) return;
            text = file.readOn(archives::MostReadWhole + 1);
        } catch (const std::system_error& fault) {
            return trouble(named, fault.code().message());
        }
        if (text.size() > archives::MostReadWhole) return trouble(named, archives::TooLargeSentence);
        const std::size_t file = procedures_.addFile(path);
        scanBasicSource(text, [&](const BasicFinding& finding) {
            if (finding.kind != BasicFinding::Kind::Included) return procedures_.add(finding, file);
            const std::string written(finding.name);
            read(includedPath(path, written), dos::HostFile::Waiting::Never,
                 (reachedBy.empty() ? "" : reachedBy + ": ") + path + ":" + std::to_string(finding.line) +
                     ": $INCLUDE '" + written + "'");
        });
    }

    void show(const std::string& path, const Found& found) {
        switch (found.kind) {
        case Found::Kind::Holds: {
            std::vector<std::string>& holders = holders_[found.index];
            if (holders.empty() || holders.back() != path) holders.push_back(path);
            if (holding_.empty() || holding_.back() != path) {
                holding_.push_back(path);
                held_.emplace_back();
            }
            held_.back().push_back(found.index);
            return;
        }
        case Found::Kind::Skipped: return reporter_.trouble(path, found.sentence);
        case Found::Kind::Trouble: return trouble(path, found.sentence);
        }
    }

    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.trouble(hostPath(path), sentence);
        troubled_ = true;
    }

    Reporter& reporter_;
    dos::FaultPlan noFaults_;
    dos::HostCalls host_{noFaults_};
    std::set<std::pair<std::uint64_t, std::uint64_t>> read_;  // the sources read, by device and inode
    NeededProcedures procedures_;
    BasicNames needed_;  // read by the walk's jobs, on every thread, once complete
    std::vector<std::vector<std::string>> holders_;  // the libraries holding each needed name
    // The libraries holding a needed name, in walk order, and the names each holds.
    std::vector<std::string> holding_;
    std::vector<std::vector<std::size_t>> held_;
    bool troubled_ = false;
};

}  // namespace

int findNeeded(const Request& request, Reporter& reporter) {
    return Need(reporter).run(request.operands("SOURCE"), request.valuesOf(InFlag), request.has(OneFlag));
}

}  // namespace tarsen::cli
