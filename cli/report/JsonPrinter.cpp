// The results as one JSON array, each record an object written as it comes
// (or, for diff and need --one, the one object), its members in their order;
// {"path", "error"} for a path that could not be listed. find's objects,
// {"path", "table", "name"}, are written by hand, and symbols', {"path",
// "code": [NAME...], "data": [NAME...]}, as their entries come.
#include <optional>
#include <string>
#include <vector>

#include "cli/report/JsonOutput.h"
#include "cli/report/Reporter.h"

namespace tarsen::cli {

namespace {

using Kind = Record::Kind;

class JsonPrinter final : public Reporter {
public:
    JsonPrinter(Output& output, JsonOutput::Outer outer) : Reporter(output), outer_(outer) {}

    void print(const Record& record) override {
        json().beginObject();
        members(record, 0, record.parts().size(), false);
        json().endObject();
    }

    void printAlone(const Record& record) override {
        json_.emplace(output_, JsonOutput::Outer::Object);
        members(record, 0, record.parts().size(), false);
    }

    void failure(const std::string& path, std::string_view sentence, Failure how) override {
        if (how != Failure::Listed) output_.error(path, sentence);
        if (how == Failure::Said) return;
        const bool listed = library_ && *library_ == path && at_ != At::Nothing;
        library_.reset();
        if (!listed) return json().error(path, sentence);
        reach(At::Data);
        json().endArray();
        json().key("error");
        json().text(sentence);
        json().endObject();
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

    // An object, where its command has no result, is not written at all.
    void finish() override {
        if (json_ || outer_ == JsonOutput::Outer::Array) json().finish();
    }

private:
    enum class At { Nothing, Code, Data };

    // The members (or, in a list, the elements) of the parts [from, to).
    void members(const Record& record, std::size_t from, std::size_t to, bool inList) {
        const auto parts = record.parts();
        JsonOutput& json = this->json();
        for (std::size_t at = from; at < to; ++at) {
            const Record::Part& part = parts[at];
            const bool scope = part.kind == Kind::Object || part.kind == Kind::List || part.kind == Kind::Said;
            if (part.form == Form::Text) {
                if (scope) at = record.endOf(at);
                continue;
            }
            if (part.kind == Kind::Path && !inList) {
                json.path(record.bytes(part), part.key);
                continue;
            }
            if (part.kind == Kind::End) continue;
            if (part.kind == Kind::List && !inList && pathsAlone(record, at + 1, record.endOf(at))) {
                // Its key, and beside it the paths' bytes where any is not UTF-8.
                const std::size_t end = record.endOf(at);
                std::vector<std::string_view> paths;
                for (std::size_t each = at + 1; each < end; ++each) paths.push_back(record.bytes(parts[each]));
                json.paths(part.key, paths);
                at = end;
                continue;
            }
            if (!inList) json.key(part.key);
            switch (part.kind) {
            case Kind::Path:  // among elements that are not all paths: as text
            case Kind::Word: json.text(record.bytes(part)); break;
            case Kind::Name: json.name(record.bytes(part)); break;
            case Kind::Number:
            case Kind::Hex: json.number(part.number); break;
            case Kind::Nothing: json.null(); break;
            case Kind::Object: {
                const std::size_t end = record.endOf(at);
                json.beginObject();
                members(record, at + 1, end, false);
                json.endObject();
                at = end;
                break;
            }
            case Kind::List: {
                const std::size_t end = record.endOf(at);
                json.beginArray();
                members(record, at + 1, end, true);
                json.endArray();
                at = end;
                break;
            }
            case Kind::Text:
            case Kind::End:
            case Kind::Said: break;
            }
        }
    }

    // Whether the elements [from, to) are paths, at least one.
    static bool pathsAlone(const Record& record, std::size_t from, std::size_t to) {
        for (std::size_t at = from; at < to; ++at)
            if (record.parts()[at].kind != Kind::Path) return false;
        return from < to;
    }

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

    // The array, begun with its first element; the command's one object instead.
    JsonOutput& json() {
        if (!json_) json_.emplace(output_);
        return *json_;
    }

    JsonOutput::Outer outer_;
    std::optional<JsonOutput> json_;
    std::optional<std::string> library_;  // the library begun and not yet ended
    At at_ = At::Nothing;
};

}  // namespace

std::unique_ptr<Reporter> jsonReporter(Output& output, JsonOutput::Outer json) {
    return std::make_unique<JsonPrinter>(output, json);
}

}  // namespace tarsen::cli
