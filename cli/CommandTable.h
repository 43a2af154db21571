#pragma once
// The commands for scripts, one row each: the parser, the usage, --help, the
// choice of the output's form and the shells' completions are all made from
// this table, so a new command is a row here and the function that runs it.

#include <span>
#include <string>
#include <string_view>

namespace tarsen::cli {

class Request;
class Reporter;

// An option that is given or not.
struct Flag {
    std::string_view name;     // "--all"
    std::string_view summary;  // a few words, beside it where a shell completes it
    // For --help, beside the name: its lines, broken where they are to be,
    // without the indent.
    std::string_view help;
};

// What the command line names after a command, in order.
struct Operand {
    enum class Count {
        One,
        Optional,   // none or one
        OneOrMore,
        Any,        // none or more
    };
    // What a shell completes it with.
    enum class Kind {
        Library,    // a Quick Library, or a directory on the way to one
        Directory,
        Word,       // anything typed: nothing to complete
    };
    std::string_view name;   // "LIBRARY", as the usage shows it
    Count count;
    Kind kind;
    std::string_view about;  // what a shell calls it: "library or directory"
};

struct Command {
    std::string_view name;
    std::string_view summary;  // a few words, beside it where a shell completes it
    std::span<const Flag* const> flags;
    std::span<const Operand> operands;
    // For --help, beside the name and operands: its lines, broken where they
    // are to be, without the indent.
    std::string_view help;
    // Runs the command on what was given, its results handed to the
    // reporter; returns the exit status.
    int (*run)(const Request& request, Reporter& reporter);
};

// --json: the results as one JSON array. A command that lists it has a JSON form.
extern const Flag JsonFlag;
extern const Flag AllFlag;

// Every command, in the order the usage shows them.
extern const std::span<const Command> Commands;

// The command of that name, or nothing.
const Command* commandNamed(std::string_view name);

// What follows the command's name in the usage: "[--all] [--json] LIBRARY...".
std::string synopsis(const Command& command);
// Its operands alone: "LIBRARY...".
std::string operandSynopsis(const Command& command);

}  // namespace tarsen::cli
