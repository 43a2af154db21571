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
#include "cli/commands/LibrarySearch.h"
#include "cli/walk/LibraryFiles.h"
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
        if (!dos::hostPathExists(next)) {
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

class Need {
public:
    explicit Need(Reporter& reporter) : reporter_(reporter) {}

    int run(const std::vector<std::string>& sources, const std::vector<std::string>& in, bool one) {
        for (const std::string& source : sources) read(source, dos::HostFile::Waiting::ForWriter, "");
        const std::vector<NeededProcedure> procedures = procedures_.needed();
        for (const NeededProcedure& procedure : procedures) needed_.add(procedure.name);
        holders_.resize(needed_.names().size());
        // The needed names a library holds, each once.
        const bool whole = searchLibraries<std::size_t>(
            in,
            [this](LibraryFile& library, const auto& add) {
                std::vector<std::size_t> held;
                return readSymbols(library, [&](const SymbolEntry& entry) {
                    if (entry.table != SymbolTable::Code) return;
                    const std::optional<std::size_t> index = needed_.find(entry.name);
                    if (!index || std::find(held.begin(), held.end(), *index) != held.end()) return;
                    held.push_back(*index);
                    add(*index);
                });
            },
            [this](const std::string& path, std::size_t index) { holds(path, index); }, reporter_);
        troubled_ = troubled_ || !whole;
        const bool answered = one ? oneLibrary() : eachName(procedures);
        if (troubled_) return ExitTrouble;
        return answered ? ExitSuccess : ExitNotAllWell;
    }

private:
    // Each name, the libraries that hold it and the places it is used:
    // "NAME: PATH" for each library, or "NAME: not found"; whether every
    // one is found.
    bool eachName(const std::vector<NeededProcedure>& procedures) {
        bool allFound = true;
        for (std::size_t i = 0; i < holders_.size(); ++i) {
            allFound = allFound && !holders_[i].empty();
            Record name;
            name.name("name", needed_.names()[i]).text(": ");
            name.paths("libraries", holders_[i], ListText{.none = "not found", .lines = true});
            name.list("uses", {}, Form::Json);
            for (const UsePlace& use : procedures[i].uses)
                name.object("").path("file", use.file).number("line", static_cast<long>(use.line)).end();
            reporter_.print(name.end());
        }
        return allFound;
    }

    // The libraries that each alone hold every needed name, a path a line;
    // the fewest that together hold every name any library holds, and the
    // names none holds, on standard error where no one library holds them
    // all. All empty where nothing is needed.
    void chosen(const std::vector<std::string>& alone, const std::vector<std::string>& together,
                const std::vector<std::string>& notFound) {
        Record choice;
        choice.paths("alone", alone, ListText{.lines = true});
        choice.paths("together", together, {}, Form::Json);
        choice.names("not_found", notFound, {}, Form::Json);
        if (alone.empty() && !(together.empty() && notFound.empty())) {
            choice.said().text("no one library holds every name");
            if (!together.empty()) choice.text("; together: ").paths("", together, ListText{.separator = ", "});
            choice.end();
            if (!notFound.empty())
                choice.said().text("not found anywhere: ").names("", notFound, ListText{.separator = ", "}).end();
        }
        reporter_.printAlone(choice);
    }

    // The libraries that alone hold every name; whether one does (or
    // nothing is needed).
    bool oneLibrary() {
        if (needed_.names().empty()) {
            chosen({}, {}, {});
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
        chosen(paths(choice.alone), paths(choice.together), notFound);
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

    // A library that holds a needed name, in walk order.
    void holds(const std::string& path, std::size_t index) {
        std::vector<std::string>& holders = holders_[index];
        if (holders.empty() || holders.back() != path) holders.push_back(path);
        if (holding_.empty() || holding_.back() != path) {
            holding_.push_back(path);
            held_.emplace_back();
        }
        held_.back().push_back(index);
    }

    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.failure(hostPath(path), sentence, Failure::Said);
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
    return Need(reporter).run(request.words(NeedSources), request.valuesOf(InFlag), request.has(OneFlag));
}

}  // namespace tarsen::cli
