#pragma once
// Where a command hands its results, as they come, and what went wrong: the
// reporter prints each result, a Record written once by the command, in its
// form (lines of text, or one JSON array, or a command's one object), and
// says failures on standard error. A new command needs nothing here; a new
// form of output is a new Reporter.

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "cli/library/LibrarySymbols.h"
#include "cli/report/JsonOutput.h"
#include "cli/report/Output.h"
#include "cli/report/Record.h"

namespace tarsen::cli {

// How a failure stands beside the results.
enum class Failure {
    // Said on standard error, "tarsen: PATH: SENTENCE", alone: what a
    // command's results do not hold (find, need, diff, init), and a damaged
    // library, after its results.
    Said,
    // Said, and in JSON a result of its own, {"path", "error"}; a library
    // whose entries were begun keeps them, "error" after them (symbols).
    Result,
    // A result of its own: said in text, in JSON only {"path", "error"}
    // (libraries: a library in a directory that could not be counted).
    Listed,
};

class Reporter {
public:
    explicit Reporter(Output& output) : output_(output) {}
    virtual ~Reporter() = default;
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // A result: a line or lines of text, an element of the JSON array (or
    // the command's one object).
    virtual void print(const Record& record) = 0;
    // The command's one result: in JSON the object itself, not an element
    // of an array (diff, need --one).
    virtual void printAlone(const Record& record) = 0;

    // What went wrong with a path.
    virtual void failure(const std::string& path, std::string_view sentence, Failure how) = 0;

    // The two listings that may run to millions of lines, each written by
    // hand in each form, where a record's building would cost as much as
    // the line.
    // find: an entry whose name matched, "PATH: code NAME" or {"path",
    // "table", "name"}.
    virtual void match(const std::string& path, SymbolTable table, std::string_view name) = 0;
    // symbols: a library's entries, after its beginning, in table order and
    // in runs as they come; with several libraries each is named in the
    // text. A failure before or after some of them is a Failure::Result.
    virtual void beginLibrary(const std::string& path, bool several) = 0;
    virtual void symbols(std::span<const SymbolEntry> run) = 0;
    virtual void endLibrary() = 0;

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
