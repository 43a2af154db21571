#include "cli/table/CommandTable.h"

#include <algorithm>

namespace tarsen::cli {

const Flag AllFlag{"--all", "also the names the listing leaves out",
                   "also the names the listing leaves out (run-time names starting\n"
                   "\"__\", \"$\", \"B$\" or \"b$\"), in their place"};
const Flag JsonFlag{"--json", "one JSON array instead of lines",
                    "one JSON array (UTF-8) instead of lines (diff: one object);\n"
                    "a path that is not UTF-8 has its bytes in base64 beside it,\n"
                    "as \"path_bytes\""};

namespace {

using Count = Operand::Count;
using Kind = Operand::Kind;

constexpr Operand InValue{"PATH", Count::Any, Kind::Library, "library or directory"};

}  // namespace

const Flag InFlag{"--in", "a library or a directory of them to look in",
                  "(need) a library, or a directory of them, to look in; given\n"
                  "as often as needed (default: the current directory)",
                  &InValue};

const Flag OneFlag{"--one", "the libraries that alone hold every needed name",
                   "(need) instead, the libraries that each alone hold every\n"
                   "needed name, a path a line; where none does, nothing, and on\n"
                   "standard error the fewest that together hold them (found\n"
                   "exactly among up to 16 libraries holding a needed name, else\n"
                   "by taking each time the one holding the most not yet held)\n"
                   "and the names none holds, status 1"};

namespace {

constexpr const Flag* AllAndJson[] = {&AllFlag, &JsonFlag};
constexpr const Flag* JsonAlone[] = {&JsonFlag};
constexpr const Flag* NeedFlags[] = {&JsonFlag, &OneFlag, &InFlag};

}  // namespace

const Operand SymbolsLibraries{"LIBRARY", Count::OneOrMore, Kind::Library, "library"};
const Operand LibrariesDirectories{"DIRECTORY", Count::Any, Kind::Directory, "directory"};
const Operand FindName{"NAME", Count::One, Kind::Word, "symbol name"};
const Operand FindPaths{"PATH", Count::Any, Kind::Library, "library, archive or directory"};
const Operand DiffOld{"OLD", Count::One, Kind::Library, "old library"};
const Operand DiffNew{"NEW", Count::One, Kind::Library, "new library"};
const Operand CheckPaths{"PATH", Count::OneOrMore, Kind::Library, "library or directory"};
const Operand InfoLibraries{"LIBRARY", Count::OneOrMore, Kind::Library, "library"};
const Operand NeedSources{"SOURCE", Count::OneOrMore, Kind::Source, "BASIC source"};
const Operand InitDirectory{"DIRECTORY", Count::Optional, Kind::Directory, "directory"};

namespace {

constexpr const Operand* SymbolsOperands[] = {&SymbolsLibraries};
constexpr const Operand* LibrariesOperands[] = {&LibrariesDirectories};
constexpr const Operand* FindOperands[] = {&FindName, &FindPaths};
constexpr const Operand* DiffOperands[] = {&DiffOld, &DiffNew};
constexpr const Operand* CheckOperands[] = {&CheckPaths};
constexpr const Operand* InfoOperands[] = {&InfoLibraries};
constexpr const Operand* NeedOperands[] = {&NeedSources};
constexpr const Operand* InitOperands[] = {&InitDirectory};

const Command Table[] = {
    {"symbols", "the code and data symbols of each library", AllAndJson, SymbolsOperands,
     "each library's code symbols, then its data symbols,\n"
     "in table order: \"code NAME\" or \"data NAME\"; with\n"
     "several libraries, or an archive's, each line starts\n"
     "\"LIBRARY: \"; LIBRARY - is standard input (at most\n"
     "64 MiB)"},
    {"libraries", "the Quick Libraries of each directory", AllAndJson, LibrariesOperands,
     "the .qlb files of each directory (default: the\n"
     "current one), archive or folder in one, and of the\n"
     "archives in it, in byte order:\n"
     "\"PATH: N code, M data\" or \"PATH: not a valid Quick\n"
     "Library\""},
    {"find", "the libraries that hold a symbol", JsonAlone, FindOperands,
     "the libraries that hold a symbol NAME, in any letter\n"
     "case, with * and ? wildcards: \"PATH: code NAME\";\n"
     "each PATH (default: the current directory) is a\n"
     "library, an archive or a directory searched below"},
    {"diff", "the names only one of two libraries holds", AllAndJson, DiffOperands,
     "the names only one of two libraries holds, code then\n"
     "data: \"- code NAME\" OLD's, \"+ code NAME\" NEW's;\n"
     "names in any letter case, each once; nothing\n"
     "written when nothing differs",
     JsonOutput::Outer::Object},
    {"check", "the damage of each library", JsonAlone, CheckOperands,
     "each library, or each below a directory: \"PATH: ok\"\n"
     "or \"PATH: \" and its damage, then its notes (\"note:\n"
     "...\"), joined by \"; \"; status 1 where any is damaged"},
    {"info", "what the reader sees in each library", JsonAlone, InfoOperands,
     "what the reader sees in each library, as \"key: value\"\n"
     "lines: sizes, entry point, header and table offsets,\n"
     "entries, problems (damage), notes"},
    {"need", "the libraries a BASIC program needs", NeedFlags, NeedOperands,
     "the procedures BASIC sources use and do not define\n"
     "(CALL NAME, NAME of a DECLARE SUB beginning a\n"
     "statement, NAME of a DECLARE FUNCTION in code),\n"
     "$INCLUDE files followed: \"NAME: PATH\" for each\n"
     "library holding one, or \"NAME: not found\"; SOURCE -\n"
     "is standard input"},
    {"init", "make a directory ready for the full-screen program", {}, InitOperands,
     "makes DIRECTORY (default: the current one) a place to\n"
     "start the full-screen program in: the six screen\n"
     "images and an empty TARSEN.DEF; existing files are\n"
     "kept"},
};

}  // namespace

const std::span<const Command> Commands = Table;

const Command* commandNamed(std::string_view name) {
    const auto found = std::find_if(Commands.begin(), Commands.end(),
                                    [&](const Command& command) { return command.name == name; });
    return found == Commands.end() ? nullptr : &*found;
}

namespace {
void addWord(std::string& words, std::string_view word) {
    if (!words.empty()) words += ' ';
    words += word;
}
}  // namespace

std::string operandSynopsis(const Command& command) {
    std::string words;
    for (const Operand* operand : command.operands) {
        const std::string name(operand->name);
        switch (operand->count) {
        case Count::One: addWord(words, name); break;
        case Count::Optional: addWord(words, "[" + name + "]"); break;
        case Count::OneOrMore: addWord(words, name + "..."); break;
        case Count::Any: addWord(words, "[" + name + "...]"); break;
        }
    }
    return words;
}

std::string synopsis(const Command& command) {
    std::string words;
    for (const Flag* flag : command.flags)
        addWord(words, flag->value ? "[" + std::string(flag->name) + " " + std::string(flag->value->name) + "]..."
                                   : "[" + std::string(flag->name) + "]");
    if (const std::string operands = operandSynopsis(command); !operands.empty()) addWord(words, operands);
    return words;
}

}  // namespace tarsen::cli
