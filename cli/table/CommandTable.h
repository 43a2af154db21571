#pragma once
// The commands for scripts, one row each: the parser, the usage, --help, the
// choice of the output's form and the shells' completions are all made from
// this table, so a new command is a row here and the function that runs it
// (cli/commands/Commands.h).

#include <span>
#include <string>
#include <string_view>

#include "cli/report/JsonOutput.h"

namespace tarsen::cli {

// What the command line names after a command, in order; or the value an
// option takes. A command reads its words by the object (Request::words), as
// it reads its flags.
struct Operand {
    enum class Count {
        One,
        Optional,   // none or one
        OneOrMore,
        Any,        // none or more
    };
    // What a shell completes it with.
    enum class Kind {
        Library,    // a Quick Library, an archive or a directory on the way to one; an archive's member
        Source,     // a BASIC source or include file (.bas, .bi), or a directory on the way to one
        Directory,
        Word,       // anything typed: nothing to complete
    };
    std::string_view name;   // "LIBRARY", as the usage shows it
    Count count;
    Kind kind;
    std::string_view about;  // what a shell calls it: "library or directory"
};

// An option: a flag, given or not; or, with a value, given with one each
// time, as often as wanted.
struct Flag {
    std::string_view name;     // "--all"
    std::string_view summary;  // a few words, beside it where a shell completes it
    // For --help, beside the name: its lines, broken where they are to be,
    // without the indent.
    std::string_view help;
    // The value it takes ("PATH", and what completes it); none for a flag.
    const Operand* value = nullptr;
};

struct Command {
    std::string_view name;
    std::string_view summary;  // a few words, beside it where a shell completes it
    std::span<const Flag* const> flags;
    std::span<const Operand* const> operands;
    // For --help, beside the name and operands: its lines, broken where they
    // are to be, without the indent.
    std::string_view help;
    // What --json writes: an array of the results, empty where there are
    // none; or the one result as an object, nothing where there is none.
    JsonOutput::Outer json = JsonOutput::Outer::Array;
};

// --json: the results as one JSON array (diff's as one object). A command
// that lists it has a JSON form.
extern const Flag JsonFlag;
extern const Flag AllFlag;
// need's --in PATH: a library, or a directory of them, to look in.
extern const Flag InFlag;
// need --one: the one library to load.
extern const Flag OneFlag;

// Each command's operands, in its row's order.
extern const Operand SymbolsLibraries;
extern const Operand LibrariesDirectories;
extern const Operand FindName;
extern const Operand FindPaths;
extern const Operand DiffOld;
extern const Operand DiffNew;
extern const Operand CheckPaths;
extern const Operand InfoLibraries;
extern const Operand NeedSources;
extern const Operand InitDirectory;

// Every command, in the order the usage shows them.
extern const std::span<const Command> Commands;

// The command of that name, or nothing.
const Command* commandNamed(std::string_view name);

// What follows the command's name in the usage: "[--all] [--json] LIBRARY...",
// an option with a value as "[--in PATH]...".
std::string synopsis(const Command& command);
// Its operands alone: "LIBRARY...".
std::string operandSynopsis(const Command& command);

}  // namespace tarsen::cli
