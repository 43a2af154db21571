#pragma once
// Where a command hands its results, as they come: the reporter writes them
// in its form, lines of text or one JSON array (diff's one object), and says
// on standard error what went wrong. A new form of output is a new Reporter;
// a new kind of result is a new member here, in each form.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/basic/NeededProcedures.h"
#include "cli/library/LibraryCheck.h"
#include "cli/library/LibrarySymbols.h"
#include "cli/report/JsonOutput.h"
#include "cli/report/Output.h"
#include "qlb/reader/QlbReader.h"

namespace tarsen::cli {

// diff: the names of one table only the old library holds and only the new
// one does, each in its library's table order.
struct TableChanges {
    SymbolTable table;
    std::vector<std::string_view> removed;
    std::vector<std::string_view> added;
};

class Reporter {
public:
    explicit Reporter(Output& output) : output_(output) {}
    virtual ~Reporter() = default;
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // symbols: one library's entries, after its beginning, in table order and
    // in runs as they come; with several libraries each is named in the text.
    // A library's failure, before or after some of them, is failed() with its
    // path.
    virtual void beginLibrary(const std::string& path, bool several) = 0;
    virtual void symbols(std::span<const SymbolEntry> run) = 0;
    virtual void endLibrary() = 0;

    // libraries: a library's counts, or why it has none (a library that is
    // not one is a result line in the text; any other failure is said).
    virtual void counts(const std::string& path, long code, long data) = 0;
    virtual void notCounted(const std::string& path, const LibraryFailure& failure) = 0;

    // find: an entry whose name matched.
    virtual void match(const std::string& path, SymbolTable table, std::string_view name) = 0;

    // diff: what changed from the old library to the new, code table first.
    virtual void changes(const std::string& oldPath, const std::string& newPath,
                         std::span<const TableChanges> tables) = 0;

    // check: what a library was found to be, damage and notes.
    virtual void checked(const std::string& path, const Verdict& verdict) = 0;

    // info: what the checking walk found in a library, valid or not.
    virtual void facts(const std::string& path, const LibraryFacts& facts) = 0;

    // need: a name the program needs, the libraries that hold it (none
    // where none does) and the places it is used.
    virtual void needed(std::string_view name, const std::vector<std::string>& libraries,
                        const std::vector<UsePlace>& uses) = 0;
    // need --one: the libraries that each alone hold every needed name; the
    // fewest that together hold every name any library holds; the names
    // none holds. All empty where nothing is needed.
    virtual void oneLibrary(const std::vector<std::string>& alone, const std::vector<std::string>& together,
                            const std::vector<std::string>& notFound) = 0;

    // init: a file or directory made, or one there already, kept: a line of
    // text in any form, since init has no --json.
    void made(const std::string& path, bool made);

    // A path that could not be listed: said on standard error, and a result
    // of its own in JSON (after the entries of that library, when it had any).
    virtual void failed(const std::string& path, std::string_view sentence) = 0;

    // What went wrong with a path, on standard error alone whatever the form.
    void trouble(const std::string& path, std::string_view sentence);

    // Sends on what has been written in whole lines: what is final reaches
    // the reader while the command goes on. False once standard output has
    // failed.
    bool sendFinal() { return output_.sendLines(); }

    // After the last result.
    virtual void finish() = 0;

protected:
    Output& output_;
};

// Lines of text, as the locale shows names and paths.
std::unique_ptr<Reporter> textReporter(Output& output);
// One JSON array, written as its elements come; or a command's one object.
std::unique_ptr<Reporter> jsonReporter(Output& output, JsonOutput::Outer json);

}  // namespace tarsen::cli
