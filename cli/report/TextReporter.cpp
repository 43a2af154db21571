// The results as lines: "code NAME", "PATH: N code, M data", "PATH: code
// NAME", "- code NAME", "PATH: ok", "key: value", "NAME: PATH", in the
// locale's way of showing names and paths.
#include <cstdio>
#include <string>

#include "cli/report/Reporter.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

// CS:IP, four hexadecimal digits each.
std::string entryPoint(const EXEHDR& EHDR) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", EHDR.CS, EHDR.IP);
    return text;
}

class TextReporter final : public Reporter {
public:
    using Reporter::Reporter;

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

    void counts(const std::string& path, long code, long data) override {
        output_.addPath(path);
        output_.add(": " + std::to_string(code) + " code, " + std::to_string(data) + " data");
        output_.endLine();
    }
    void notCounted(const std::string& path, const LibraryFailure& failure) override {
        if (!failure.notValid()) return output_.error(path, failure.what());
        // Part of the listing: the directory holds it.
        output_.addPath(path);
        output_.add(": ");
        output_.add(failure.what());
        output_.endLine();
    }

    void match(const std::string& path, SymbolTable table, std::string_view name) override {
        output_.addPath(path);
        output_.add(": ");
        output_.add(tableWordAndBlank(table));
        output_.addName(name);
        output_.endLine();
    }

    // Per table: "- code NAME" for each removed, then "+ code NAME" for each added.
    void changes(const std::string&, const std::string&, std::span<const TableChanges> tables) override {
        for (const TableChanges& table : tables) {
            for (const auto& [sign, names] : {std::pair{"- ", &table.removed}, std::pair{"+ ", &table.added}}) {
                for (const std::string_view name : *names) {
                    output_.add(sign);
                    output_.add(tableWordAndBlank(table.table));
                    output_.addName(name);
                    output_.endLine();
                }
            }
        }
    }

    void checked(const std::string& path, const Verdict& verdict) override {
        output_.addPath(path);
        output_.add(": ");
        output_.add(verdictLine(verdict));
        output_.endLine();
    }

    // "key: value" lines, then a blank one; the tables' only where the
    // library is valid.
    void facts(const std::string& path, const LibraryFacts& facts) override {
        output_.add("path: ");
        output_.addPath(path);
        output_.endLine();
        line("size", std::to_string(facts.size));
        line("executable size", facts.executableSize ? std::to_string(*facts.executableSize) : "none");
        line("entry point", entryPoint(facts.EHDR));
        line("header offset", std::to_string(facts.headerOffset));
        if (facts.valid) {
            for (const auto& [word, table] : {std::pair{"code", &facts.code}, std::pair{"data", &facts.data}}) {
                line(std::string(word) + " table offset", std::to_string(table->offset));
                line(std::string(word) + " entries",
                     std::to_string(table->entries) + " (" + std::to_string(table->listed) + " listed)");
            }
        }
        line("problems", texts(facts.verdict.damage));
        line("notes", texts(facts.verdict.notes));
        output_.endLine();
    }

    // "NAME: PATH" for each library, or "NAME: not found".
    void needed(std::string_view name, const std::vector<std::string>& libraries,
                const std::vector<UsePlace>&) override {
        if (libraries.empty()) {
            output_.addName(name);
            output_.add(": not found");
            output_.endLine();
        }
        for (const std::string& library : libraries) {
            output_.addName(name);
            output_.add(": ");
            output_.addPath(library);
            output_.endLine();
        }
    }

    // A path a line; where no one library holds every name, what does on
    // standard error: "no one library holds every name; together: PATH,
    // PATH", then "not found anywhere: NAME, NAME".
    void oneLibrary(const std::vector<std::string>& alone, const std::vector<std::string>& together,
                    const std::vector<std::string>& notFound) override {
        for (const std::string& library : alone) {
            output_.addPath(library);
            output_.endLine();
        }
        if (!alone.empty() || (together.empty() && notFound.empty())) return;
        std::string libraries;
        for (const std::string& library : together)
            libraries += (libraries.empty() ? "" : ", ") + shownPath(library, output_.encoding());
        output_.error("no one library holds every name" + (libraries.empty() ? "" : "; together: " + libraries));
        std::string names;
        for (const std::string& name : notFound)
            names += (names.empty() ? "" : ", ") + shownName(name, output_.encoding());
        if (!names.empty()) output_.error("not found anywhere: " + names);
    }

    void failed(const std::string& path, std::string_view sentence) override { output_.error(path, sentence); }
    void finish() override {}

private:
    // info's findings, or "none".
    static std::string texts(const std::vector<Finding>& findings) {
        return findings.empty() ? "none" : joinedWords(findings);
    }

    void line(std::string_view key, const std::string& value) {
        output_.add(key);
        output_.add(": ");
        output_.add(value);
        output_.endLine();
    }

    std::string codeStart_;
    std::string dataStart_;
};

}  // namespace

std::unique_ptr<Reporter> textReporter(Output& output) { return std::make_unique<TextReporter>(output); }

}  // namespace tarsen::cli
