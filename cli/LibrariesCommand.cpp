// tarsen libraries [--all] [--json] [DIRECTORY...]
#include <new>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibraryFiles.h"
#include "cli/LibrarySources.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

// One line or object per library: its counts, or that it is not one.
class Counting final : public LibraryVisitor {
public:
    Counting(bool all, Output& output, std::optional<JsonOutput>& json) : all_(all), output_(output), json_(json) {}

    void library(const std::string& path, LibraryFile& library) override {
        long code = 0, data = 0;
        try {
            readSymbols(library, [&](const SymbolEntry& entry) {
                if (entry.listed || all_) ++(entry.table == SymbolTable::Code ? code : data);
            });
        } catch (const LibraryFailure& failure) {
            return failed(path, failure);
        }
        if (json_) {
            json_->beginObject();
            json_->path(path);
            json_->key("code");
            json_->number(code);
            json_->key("data");
            json_->number(data);
            json_->endObject();
        } else {
            output_.addPath(path);
            output_.add(": " + std::to_string(code) + " code, " + std::to_string(data) + " data");
            output_.endLine();
        }
    }

    void failed(const std::string& path, const LibraryFailure& failure) override {
        troubled_ = true;
        if (json_) {
            json_->error(path, failure.what());
        } else if (failure.notValid()) {
            // Part of the listing: the directory holds it.
            output_.addPath(path);
            output_.add(": ");
            output_.add(failure.what());
            output_.endLine();
        } else {
            output_.error(path, failure.what());
        }
    }

    bool troubled() const { return troubled_; }

private:
    bool all_;
    Output& output_;
    std::optional<JsonOutput>& json_;
    bool troubled_ = false;
};

}  // namespace

int listLibraries(const LibrariesRequest& request, Output& output) {
    // The current directory, not named: its libraries by their names alone.
    const std::vector<std::string> directories =
        request.directories.empty() ? std::vector<std::string>{""} : request.directories;
    int status = ExitSuccess;
    std::optional<JsonOutput> json;
    if (request.json) json.emplace(output);
    Counting counting(request.all, output, json);
    for (const std::string& directory : directories) {
        const std::string named = directory.empty() ? "." : directory;
        const auto unreadable = [&](std::string_view sentence) {
            output.error(named, sentence);
            if (json) json->error(named, sentence);
            status = ExitTrouble;
        };
        std::vector<std::string> libraries;
        try {
            libraries = librariesIn(directory);
        } catch (const std::system_error& fault) {
            unreadable(fault.code().message());
            continue;
        } catch (const std::bad_alloc&) {
            unreadable(OutOfMemory);
            continue;
        }
        for (const std::string& library : libraries) visitFound(library, counting);
    }
    if (counting.troubled()) status = ExitTrouble;
    if (json) json->finish();
    return status;
}

}  // namespace tarsen::cli
