// The results as one JSON array, each element written as it comes:
//     symbols:   {"path", "code": [NAME...], "data": [NAME...]}
//     libraries: {"path", "code": N, "data": M}
//     find:      {"path", "table", "name"}
// and {"path", "error"} for a path that could not be listed.
#include <optional>
#include <string>

#include "cli/JsonOutput.h"
#include "cli/Reporter.h"

namespace tarsen::cli {

namespace {

class JsonReporter final : public Reporter {
public:
    explicit JsonReporter(Output& output) : Reporter(output), json_(output) {}

    // A library's object is begun at its first name, so that a library that
    // fails before any is {"path", "error"} alone; one that fails later keeps
    // the names read, and "error" after them.
    void beginLibrary(const std::string& path, bool) override {
        library_ = path;
        at_ = At::Nothing;
    }
    void symbols(std::span<const SymbolEntry> run) override {
        for (const SymbolEntry& entry : run) {
            reach(entry.table == SymbolTable::Code ? At::Code : At::Data);
            json_.name(entry.name);
        }
    }
    void endLibrary() override {
        reach(At::Data);
        json_.endArray();
        json_.endObject();
        library_.reset();
    }

    void counts(const std::string& path, long code, long data) override {
        json_.beginObject();
        json_.path(path);
        json_.key("code");
        json_.number(code);
        json_.key("data");
        json_.number(data);
        json_.endObject();
    }
    void notCounted(const std::string& path, const LibraryFailure& failure) override {
        json_.error(path, failure.what());
    }

    void match(const std::string& path, SymbolTable table, std::string_view name) override {
        json_.beginObject();
        json_.path(path);
        json_.key("table");
        json_.text(tableWord(table));
        json_.key("name");
        json_.name(name);
        json_.endObject();
    }

    void failed(const std::string& path, std::string_view sentence) override {
        output_.error(path, sentence);
        const bool listed = library_ && *library_ == path && at_ != At::Nothing;
        library_.reset();
        if (!listed) return json_.error(path, sentence);
        reach(At::Data);
        json_.endArray();
        json_.key("error");
        json_.text(sentence);
        json_.endObject();
    }

    void finish() override { json_.finish(); }

private:
    enum class At { Nothing, Code, Data };

    // Opens the library's object and the tables' arrays up to the table's own.
    void reach(At table) {
        while (at_ < table) {
            if (at_ == At::Nothing) {
                json_.beginObject();
                json_.path(*library_);
            } else {
                json_.endArray();
            }
            at_ = at_ == At::Nothing ? At::Code : At::Data;
            json_.key(at_ == At::Code ? "code" : "data");
            json_.beginArray();
        }
    }

    JsonOutput json_;
    std::optional<std::string> library_;  // the library begun and not yet ended
    At at_ = At::Nothing;
};

}  // namespace

std::unique_ptr<Reporter> jsonReporter(Output& output) { return std::make_unique<JsonReporter>(output); }

}  // namespace tarsen::cli
