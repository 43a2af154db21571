// The results as lines: a record's words and values in their order, in the
// locale's way of showing names and paths; find's and symbols' lines
// written by hand, the listings that may be millions of lines long.
#include <cstdio>
#include <string>

#include "cli/report/Reporter.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

using Kind = Record::Kind;

class TextPrinter final : public Reporter {
public:
    using Reporter::Reporter;

    void print(const Record& record) override {
        lineBegun_ = false;
        lineStart_ = 0;
        show(record, 0, record.parts().size());
        if (lineBegun_) put("\n");
    }

    void printAlone(const Record& record) override { print(record); }

    void failure(const std::string& path, std::string_view sentence, Failure) override {
        output_.error(path, sentence);
    }

    void match(const std::string& path, SymbolTable table, std::string_view name) override {
        output_.addPath(path);
        output_.add(": ");
        output_.add(tableWordAndBlank(table));
        output_.addName(name);
        output_.endLine();
    }

    // Lines "code NAME" / "data NAME", after "LIBRARY: " when several are named.
    void beginLibrary(const std::string& path, bool several) override {
        const std::string prefix = several ? shownPath(path, output_.encoding()) + ": " : "";
        codeStart_ = prefix + "code ";
        dataStart_ = prefix + "data ";
    }
    // Flattened: a line's checks and copies belong in the run's loop, not
    // behind a call per entry.
    [[gnu::flatten]] void symbols(std::span<const SymbolEntry> run) override {
        const Encoding encoding = output_.encoding();
        const std::string_view codeStart = codeStart_, dataStart = dataStart_;
        for (const SymbolEntry& entry : run) {
            const std::string_view start = entry.table == SymbolTable::Code ? codeStart : dataStart;
            char* at = output_.reserve(start.size() + roomForName(entry.name.size()) + 1);
            at = dos::put(at, start);
            at = writeName(entry.name, encoding, at);
            *at++ = '\n';
            output_.commit(at);
        }
    }
    void endLibrary() override {}

    void finish() override {}

private:
    // The parts [from, to) in order; a part of JSON alone, and a scope of
    // it, shows nothing.
    void show(const Record& record, std::size_t from, std::size_t to) {
        const auto parts = record.parts();
        for (std::size_t at = from; at < to; ++at) {
            const Record::Part& part = parts[at];
            const bool scope = part.kind == Kind::Object || part.kind == Kind::List || part.kind == Kind::Said;
            if (part.form == Form::Json) {
                if (scope) at = record.endOf(at);
                continue;
            }
            switch (part.kind) {
            case Kind::Text:
                put(record.bytes(part));
                if (!lineBegun_ && said_ == nullptr) lineStart_ = at + 1;
                break;
            case Kind::Word:
            case Kind::Nothing: put(record.bytes(part)); break;
            case Kind::Path: putPath(record.bytes(part)); break;
            case Kind::Name: putName(record.bytes(part)); break;
            case Kind::Number: put(std::to_string(part.number)); break;
            case Kind::Hex: {
                char digits[8];
                std::snprintf(digits, sizeof digits, "%04lX", static_cast<unsigned long>(part.number));
                put(digits);
                break;
            }
            case Kind::Object:
            case Kind::End: break;  // an object's members stand in the line
            case Kind::List: at = showList(record, at); break;
            case Kind::Said: {
                const std::size_t end = record.endOf(at);
                std::string sentence;
                said_ = &sentence;
                show(record, at + 1, end);
                said_ = nullptr;
                output_.error(sentence);
                at = end;
                break;
            }
            }
        }
    }

    // The list beginning at `begin`; returns the index of its End.
    std::size_t showList(const Record& record, std::size_t begin) {
        const std::size_t end = record.endOf(begin);
        const ListText& shown = record.shown(record.parts()[begin]);
        const std::size_t lineStart = lineStart_;
        std::size_t count = 0;
        for (std::size_t at = begin + 1; at < end; ++at, ++count) {
            const std::size_t last = isScope(record.parts()[at].kind) ? record.endOf(at) : at;
            if (shown.lines && count > 0)
                show(record, lineStart, begin);  // the line's beginning again
            else if (count > 0)
                put(shown.separator);
            put(shown.each);
            show(record, at, last + 1);
            if (shown.lines) put("\n");
            at = last;
        }
        if (count == 0 && !shown.none.empty()) {
            put(shown.none);
            if (shown.lines) put("\n");
        }
        if (shown.lines) lineStart_ = end + 1;
        return end;
    }

    static bool isScope(Kind kind) { return kind == Kind::Object || kind == Kind::List || kind == Kind::Said; }

    void put(std::string_view text) {
        if (said_ != nullptr) return void(said_->append(text));
        if (text.empty()) return;
        output_.add(text);
        lineBegun_ = text.back() != '\n';
    }
    void putPath(std::string_view path) {
        if (said_ != nullptr) return void(said_->append(shownPath(path, output_.encoding())));
        output_.addPath(path);
        lineBegun_ = true;
    }
    void putName(std::string_view name) {
        if (said_ != nullptr) return void(said_->append(shownName(name, output_.encoding())));
        output_.addName(name);
        lineBegun_ = true;
    }

    bool lineBegun_ = false;     // the line written has no end yet
    std::size_t lineStart_ = 0;  // the part the line began at
    std::string* said_ = nullptr;  // inside a Said: its sentence, not the output
    std::string codeStart_;
    std::string dataStart_;
};

}  // namespace

std::unique_ptr<Reporter> textReporter(Output& output) { return std::make_unique<TextPrinter>(output); }

}  // namespace tarsen::cli
