// tarsen need [--json] [--in PATH]... SOURCE...
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/BasicNames.h"
#include "cli/BasicSource.h"
#include "cli/Commands.h"
#include "cli/HeldBytes.h"
#include "cli/LibraryFiles.h"
#include "cli/LibraryPaths.h"
#include "cli/NeededProcedures.h"
#include "console/host/FaultInjection.h"
#include "console/host/HostCalls.h"
#include "console/host/HostFile.h"
#include "console/host/HostPaths.h"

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
                    return sameIgnoringCase(entry.name, part);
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

class Need final : public LibraryVisitor {
public:
    Need(const std::vector<std::string>& in, Reporter& reporter) : in_(in), reporter_(reporter) {}

    int run(const std::vector<std::string>& sources) {
        for (const std::string& source : sources) read(source, dos::HostFile::Waiting::ForWriter);
        for (const std::string& name : procedures_.needed()) needed_.add(name);
        holders_.resize(needed_.names().size());
        visitPaths(in_, *this, [&](const std::string& path, const std::string& sentence) { trouble(path, sentence); });
        bool allFound = true;
        for (std::size_t i = 0; i < holders_.size(); ++i) {
            allFound = allFound && !holders_[i].empty();
            reporter_.needed(needed_.names()[i], holders_[i]);
        }
        if (troubled_) return ExitTrouble;
        return allFound ? ExitSuccess : ExitNotAllWell;
    }

private:
    // A source and the files it includes, where they stand, each file once.
    void read(const std::string& path, dos::HostFile::Waiting waiting) {
        std::string text;
        try {
            dos::HostFile file(host_, path, waiting);
            if (!read_.insert(file.identity()).second) return;
            text = file.readOn(MostReadWhole + 1);
        } catch (const std::system_error& fault) {
            return trouble(path, fault.code().message());
        }
        if (text.size() > MostReadWhole) return trouble(path, TooLargeSentence);
        for (const BasicStatement& statement : scanBasicSource(text)) {
            if (statement.kind == BasicStatement::Kind::Included)
                read(includedPath(path, statement.name), dos::HostFile::Waiting::Never);
            else
                procedures_.add(statement);
        }
    }

    // The needed names a library's code table holds, the library once each.
    void library(const std::string& path, LibraryFile& library) override {
        try {
            readSymbols(library, [&](const SymbolEntry& entry) {
                if (entry.table != SymbolTable::Code) return;
                const std::optional<std::size_t> index = needed_.find(entry.name);
                if (index && (holders_[*index].empty() || holders_[*index].back() != path))
                    holders_[*index].push_back(path);
            });
        } catch (const LibraryFailure& failure) {
            failed(path, failure);
        }
    }

    void failed(const std::string& path, const LibraryFailure& failure) override {
        if (onlySkipped(in_, path, failure))
            reporter_.trouble(path, failure.what());
        else
            trouble(path, failure.what());
    }

    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.trouble(path, sentence);
        troubled_ = true;
    }

    const std::vector<std::string>& in_;
    Reporter& reporter_;
    dos::FaultPlan noFaults_;
    dos::HostCalls host_{noFaults_};
    std::set<std::pair<std::uint64_t, std::uint64_t>> read_;  // the sources read, by device and inode
    NeededProcedures procedures_;
    BasicNames needed_;
    std::vector<std::vector<std::string>> holders_;  // the libraries holding each needed name
    bool troubled_ = false;
};

}  // namespace

int findNeeded(const Request& request, Reporter& reporter) {
    return Need(request.valuesOf(InFlag), reporter).run(request.operands("SOURCE"));
}

}  // namespace tarsen::cli
