// The results as lines: "code NAME", "PATH: N code, M data", "PATH: code
// NAME", in the locale's way of showing names and paths.
#include <string>

#include "cli/Reporter.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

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

    void failed(const std::string& path, std::string_view sentence) override { output_.error(path, sentence); }
    void finish() override {}

private:
    std::string codeStart_;
    std::string dataStart_;
};

}  // namespace

std::unique_ptr<Reporter> textReporter(Output& output) { return std::make_unique<TextReporter>(output); }

}  // namespace tarsen::cli
