// The results as one JSON array, each element written as it comes:
//     symbols:   {"path", "code": [NAME...], "data": [NAME...]}
//     libraries: {"path", "code": N, "data": M}
//     find:      {"path", "table", "name"}
//     check:     {"path", "problems": [...], "notes": [...], "codes": [...]}
//     info:      {"path", "size", "executable_size", "entry_point": {"cs", "ip"}, "header_offset",
//                 "code": {"offset", "entries", "listed"}, "data": {...}, "problems", "notes", "codes"}
//     need:      {"name", "libraries": [PATH...], "uses": [{"file", "line"}...]}
// and {"path", "error"} for a path that could not be listed; diff's one
// object {"old", "new", "code": {"removed", "added"}, "data": {...}}, and
// need --one's {"alone": [PATH...], "together": [PATH...], "not_found": [NAME...]}.
#include <optional>
#include <string>

#include "cli/report/JsonOutput.h"
#include "cli/report/Reporter.h"

namespace tarsen::cli {

namespace {

class JsonReporter final : public Reporter {
public:
    JsonReporter(Output& output, JsonOutput::Outer outer) : Reporter(output), outer_(outer) {}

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
            json().name(entry.name);
        }
    }
    void endLibrary() override {
        reach(At::Data);
        json().endArray();
        json().endObject();
        library_.reset();
    }

    void counts(const std::string& path, long code, long data) override {
        json().beginObject();
        json().path(path);
        json().key("code");
        json().number(code);
        json().key("data");
        json().number(data);
        json().endObject();
    }
    void notCounted(const std::string& path, const LibraryFailure& failure) override {
        json().error(path, failure.what());
    }

    void match(const std::string& path, SymbolTable table, std::string_view name) override {
        json().beginObject();
        json().path(path);
        json().key("table");
        json().text(tableWord(table));
        json().key("name");
        json().name(name);
        json().endObject();
    }

    void failed(const std::string& path, std::string_view sentence) override {
        output_.error(path, sentence);
        const bool listed = library_ && *library_ == path && at_ != At::Nothing;
        library_.reset();
        if (!listed) return json().error(path, sentence);
        reach(At::Data);
        json().endArray();
        json().key("error");
        json().text(sentence);
        json().endObject();
    }

    void changes(const std::string& oldPath, const std::string& newPath,
                 std::span<const TableChanges> tables) override {
        json_.emplace(output_, JsonOutput::Outer::Object);
        json_->path(oldPath, "old");
        json_->path(newPath, "new");
        for (const TableChanges& table : tables) {
            json_->key(tableWord(table.table));
            json_->beginObject();
            for (const auto& [key, names] : {std::pair{"removed", &table.removed}, std::pair{"added", &table.added}}) {
                json_->key(key);
                json_->beginArray();
                for (const std::string_view name : *names) json_->name(name);
                json_->endArray();
            }
            json_->endObject();
        }
    }

    void checked(const std::string& path, const Verdict& verdict) override {
        JsonOutput& json = this->json();
        json.beginObject();
        json.path(path);
        verdictMembers(verdict);
        json.endObject();
    }

    void facts(const std::string& path, const LibraryFacts& facts) override {
        JsonOutput& json = this->json();
        json.beginObject();
        json.path(path);
        json.key("size");
        json.number(facts.size);
        json.key("executable_size");
        if (facts.executableSize)
            json.number(*facts.executableSize);
        else
            json.null();
        json.key("entry_point");
        json.beginObject();
        json.key("cs");
        json.number(facts.EHDR.CS);
        json.key("ip");
        json.number(facts.EHDR.IP);
        json.endObject();
        json.key("header_offset");
        json.number(facts.headerOffset);
        for (const auto& [word, table] : {std::pair{"code", &facts.code}, std::pair{"data", &facts.data}}) {
            json.key(word);
            if (!facts.valid) {
                json.null();
                continue;
            }
            json.beginObject();
            json.key("offset");
            json.number(table->offset);
            json.key("entries");
            json.number(table->entries);
            json.key("listed");
            json.number(table->listed);
            json.endObject();
        }
        verdictMembers(facts.verdict);
        json.endObject();
    }

    void needed(std::string_view name, const std::vector<std::string>& libraries,
                const std::vector<UsePlace>& uses) override {
        JsonOutput& json = this->json();
        json.beginObject();
        json.key("name");
        json.name(name);
        json.paths("libraries", libraries);
        json.key("uses");
        json.beginArray();
        for (const UsePlace& use : uses) {
            json.beginObject();
            json.path(use.file, "file");
            json.key("line");
            json.number(static_cast<long>(use.line));
            json.endObject();
        }
        json.endArray();
        json.endObject();
    }

    // need --one: its one object.
    void oneLibrary(const std::vector<std::string>& alone, const std::vector<std::string>& together,
                    const std::vector<std::string>& notFound) override {
        json_.emplace(output_, JsonOutput::Outer::Object);
        json_->paths("alone", alone);
        json_->paths("together", together);
        json_->key("not_found");
        json_->beginArray();
        for (const std::string& name : notFound) json_->name(name);
        json_->endArray();
    }

    // An object, where its command has no result, is not written at all.
    void finish() override {
        if (json_ || outer_ == JsonOutput::Outer::Array) json().finish();
    }

private:
    enum class At { Nothing, Code, Data };

    // Opens the library's object and the tables' arrays up to the table's own.
    void reach(At table) {
        while (at_ < table) {
            if (at_ == At::Nothing) {
                json().beginObject();
                json().path(*library_);
            } else {
                json().endArray();
            }
            at_ = at_ == At::Nothing ? At::Code : At::Data;
            json().key(at_ == At::Code ? "code" : "data");
            json().beginArray();
        }
    }

    // The array, begun with its first element; diff's object instead.
    JsonOutput& json() {
        if (!json_) json_.emplace(output_);
        return *json_;
    }

    // "problems": the damage's words, "notes": the notes', "codes": the
    // code of each, in that order.
    void verdictMembers(const Verdict& verdict) {
        for (const auto& [key, findings] :
             {std::pair{"problems", &verdict.damage}, std::pair{"notes", &verdict.notes}}) {
            json_->key(key);
            json_->beginArray();
            for (const Finding& finding : *findings) json_->text(finding.text);
            json_->endArray();
        }
        json_->key("codes");
        json_->beginArray();
        for (const std::vector<Finding>* findings : {&verdict.damage, &verdict.notes})
            for (const Finding& finding : *findings) json_->text(finding.code);
        json_->endArray();
    }

    JsonOutput::Outer outer_;
    std::optional<JsonOutput> json_;
    std::optional<std::string> library_;  // the library begun and not yet ended
    At at_ = At::Nothing;
};

}  // namespace

std::unique_ptr<Reporter> jsonReporter(Output& output, JsonOutput::Outer json) {
    return std::make_unique<JsonReporter>(output, json);
}

}  // namespace tarsen::cli
