// tarsen need [--json] [--in PATH]... SOURCE...
#include <algorithm>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "cli/BasicNames.h"
#include "cli/BasicSource.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibraryFiles.h"
#include "cli/LibraryPaths.h"
#include "cli/LibrarySymbols.h"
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
                const auto found = std::find_if(entries.begin(), entries.end(),
                                                [&](const dos::HostEntry& entry) { return sameBasicName(entry.name, part); });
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
    Need(const NeedRequest& request, Output& output) : request_(request), output_(output) {}

    int run() {
        for (const std::string& source : request_.sources) read(source, dos::HostFile::Waiting::ForWriter);
        const std::vector<std::string> needed = procedures_.needed();
        for (const std::string& name : needed) needed_.add(name);
        holders_.resize(needed.size());
        forEachLibrary(
            request_.in, [&](const std::string& library, LibrarySource source) { search(library, source); },
            [&](const std::string& path, const std::string& sentence) { trouble(path, sentence); });
        const bool allFound = write();
        if (troubled_) return ExitTrouble;
        return allFound ? ExitSuccess : ExitNotAllWell;
    }

private:
    // A source and the files it includes, where they stand, each file once.
    void read(const std::string& path, dos::HostFile::Waiting waiting) {
        std::string text;
        try {
            dos::HostFile file(host_, path, waiting);
            const struct stat status = file.status();
            if (!read_.emplace(status.st_dev, status.st_ino).second) return;
            text = file.readOn(MostReadWhole + 1);
        } catch (const std::system_error& fault) {
            return trouble(path, fault.code().message());
        }
        if (text.size() > MostReadWhole) return trouble(path, "larger than 64 MiB, not read");
        for (const BasicStatement& statement : scanBasicSource(text)) {
            if (statement.kind == BasicStatement::Kind::Included)
                read(includedPath(path, statement.name), dos::HostFile::Waiting::Never);
            else
                procedures_.add(statement);
        }
    }

    // The needed names a library's code table holds, the library once each.
    void search(const std::string& library, LibrarySource source) {
        try {
            readSymbols(library, source, [&](const SymbolEntry& entry) {
                if (entry.table != SymbolTable::Code) return;
                const std::optional<std::size_t> index = needed_.find(entry.name);
                if (index && (holders_[*index].empty() || holders_[*index].back() != library))
                    holders_[*index].push_back(library);
            });
        } catch (const LibraryFailure& fault) {
            // A library met in a walk that is not one is only skipped.
            if (fault.notValid() && source == LibrarySource::Found)
                output_.error(library, fault.what());
            else
                trouble(library, fault.what());
        }
    }

    // Whether every name was found.
    bool write() {
        std::optional<JsonOutput> json;
        if (request_.json) json.emplace(output_);
        bool allFound = true;
        for (std::size_t i = 0; i < needed_.names().size(); ++i) {
            const std::string& name = needed_.names()[i];
            const std::vector<std::string>& holders = holders_[i];
            allFound = allFound && !holders.empty();
            if (json) {
                json->beginObject();
                json->key("name");
                json->name(name);
                json->paths("libraries", holders);
                json->endObject();
                continue;
            }
            if (holders.empty()) line(name, nullptr);
            for (const std::string& holder : holders) line(name, &holder);
        }
        if (json) json->finish();
        return allFound;
    }

    // "NAME: PATH", or "NAME: not found".
    void line(const std::string& name, const std::string* library) {
        output_.addName(name);
        output_.add(": ");
        if (library)
            output_.addPath(*library);
        else
            output_.add("not found");
        output_.endLine();
    }

    void trouble(const std::string& path, const std::string& sentence) {
        output_.error(path, sentence);
        troubled_ = true;
    }

    const NeedRequest& request_;
    Output& output_;
    dos::FaultPlan noFaults_;
    dos::HostCalls host_{noFaults_};
    std::set<std::pair<dev_t, ino_t>> read_;  // the sources read, by device and inode
    NeededProcedures procedures_;
    BasicNames needed_;
    std::vector<std::vector<std::string>> holders_;  // the libraries holding each needed name
    bool troubled_ = false;
};

}  // namespace

int findNeeded(const NeedRequest& request, Output& output) { return Need(request, output).run(); }

}  // namespace tarsen::cli
