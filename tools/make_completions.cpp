// make_completions: makes the shells' completions of the command line from
// the command table and the endings of libraries' and archives' names, at
// build time.
//   make_completions TEMPLATE_DIRECTORY OUTPUT_DIRECTORY
// Each template (tarsen.bash.in, _tarsen.in, tarsen.fish.in) holds the
// shell's own logic; a line that is a marker alone, "@commands@" say, is
// replaced by the table's lines for it, at the marker's indent. Beside the
// scripts goes commands.json, the table as the completion test reads it.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "archives/Archives.h"
#include "cli/table/CommandTable.h"
#include "text/TextBytes.h"
#include "tools/ToolUsage.h"

namespace {

namespace fs = std::filesystem;
using tarsen::cli::Command;
using tarsen::cli::Commands;
using tarsen::cli::Flag;
using tarsen::cli::Operand;

constexpr const char* Usage =
    "usage: make_completions TEMPLATE_DIRECTORY OUTPUT_DIRECTORY\n"
    "Makes tarsen.bash, _tarsen and tarsen.fish in OUTPUT_DIRECTORY from their\n"
    "templates in TEMPLATE_DIRECTORY and the command table, and commands.json.\n";

using Lines = std::vector<std::string>;

// A text in single quotes, which every shell here takes as it is.
std::string singleQuoted(std::string_view text) {
    if (text.find('\'') != std::string_view::npos)
        throw std::runtime_error("a quote in \"" + std::string(text) + "\"");
    return "'" + std::string(text) + "'";
}

std::string kindWord(Operand::Kind kind) {
    switch (kind) {
    case Operand::Kind::Library: return "library";
    case Operand::Kind::Source: return "source";
    case Operand::Kind::Directory: return "directory";
    case Operand::Kind::Word: return "word";
    }
    throw std::logic_error("an operand of no kind");
}

bool many(const Operand& operand) {
    return operand.count == Operand::Count::OneOrMore || operand.count == Operand::Count::Any;
}

// The kinds of a command's operands in order, "..." after one that repeats.
std::string operandKinds(const Command& command) {
    std::string kinds;
    for (const Operand* operandOf : command.operands) {
        const Operand& operand = *operandOf;
        if (!kinds.empty()) kinds += ' ';
        kinds += kindWord(operand.kind) + (many(operand) ? "..." : "");
    }
    return kinds;
}

std::string flagNames(const Command& command) {
    std::string names;
    for (const Flag* flag : command.flags) names += (names.empty() ? "" : " ") + std::string(flag->name);
    return names;
}

// Each flag once, with the commands that have it.
std::vector<std::pair<const Flag*, std::string>> flagsAndCommands() {
    std::vector<std::pair<const Flag*, std::string>> flags;
    for (const Command& command : Commands)
        for (const Flag* flag : command.flags) {
            auto found = std::find_if(flags.begin(), flags.end(), [&](const auto& f) { return f.first == flag; });
            if (found == flags.end()) found = flags.insert(flags.end(), {flag, ""});
            found->second += (found->second.empty() ? "" : " ") + std::string(command.name);
        }
    return flags;
}

Lines bashOptions() {
    Lines lines;
    for (const Command& command : Commands)
        lines.push_back("[" + std::string(command.name) + "]=\"" + flagNames(command) + "\"");
    return lines;
}

// The options with a value, each once, and what completes the value.
Lines bashValues() {
    Lines lines;
    for (const auto& [flag, commands] : flagsAndCommands())
        if (flag->value) lines.push_back("[" + std::string(flag->name) + "]=\"" + kindWord(flag->value->kind) + "\"");
    return lines;
}

Lines bashOperands() {
    Lines lines;
    for (const Command& command : Commands)
        lines.push_back("[" + std::string(command.name) + "]=\"" + operandKinds(command) + "\"");
    return lines;
}

Lines zshCommands() {
    Lines lines;
    for (const Command& command : Commands)
        lines.push_back(singleQuoted(std::string(command.name) + ":" + std::string(command.summary)));
    return lines;
}

// symbols) _arguments $help '--all[...]' '*:library:'$library ;;
Lines zshArguments() {
    Lines lines;
    for (const Command& command : Commands) {
        std::string line = std::string(command.name) + ") _arguments $help";
        for (const Flag* flag : command.flags) {
            const std::string option = std::string(flag->name) + "[" + std::string(flag->summary) + "]";
            if (flag->value)
                line += " " + singleQuoted("*" + option + ":" + std::string(flag->value->about) + ":") + "$" +
                        kindWord(flag->value->kind);
            else
                line += " " + singleQuoted(option);
        }
        for (std::size_t i = 0; i < command.operands.size(); ++i) {
            const Operand& operand = *command.operands[i];
            const std::string position = many(operand) ? "*" : std::to_string(i + 1);
            line += " " + singleQuoted(position + ":" + std::string(operand.about) + ":") + "$" + kindWord(operand.kind);
            if (operand.kind == Operand::Kind::Word) line += singleQuoted(" \"" + std::string(operand.about) + "\"");
        }
        lines.push_back(line + " ;;");
    }
    return lines;
}

Lines fishOperands() {
    Lines lines;
    for (const Command& command : Commands) {
        lines.push_back("case " + std::string(command.name));
        lines.push_back("    echo " + operandKinds(command));
    }
    return lines;
}

Lines fishCommands() {
    Lines lines;
    for (const Command& command : Commands)
        lines.push_back("complete -c tarsen -n __tarsen_command_is -a " + std::string(command.name) + " -d " +
                        singleQuoted(command.summary));
    return lines;
}

Lines fishFlags() {
    Lines lines;
    for (const auto& [flag, commands] : flagsAndCommands()) {
        // An option's value is completed as an operand of its kind is.
        const std::string value =
            flag->value ? " -x -k -a " + singleQuoted("(__tarsen_candidates " + kindWord(flag->value->kind) + ")") : "";
        lines.push_back("complete -c tarsen -n " + singleQuoted("__tarsen_command_is " + commands) + " -l " +
                        std::string(flag->name.substr(2)) + value + " -d " + singleQuoted(flag->summary));
    }
    return lines;
}

// The options with a value, whose value is not an operand.
Lines fishValued() {
    std::string names;
    for (const auto& [flag, commands] : flagsAndCommands())
        if (flag->value) names += " " + std::string(flag->name);
    return {"set -g __tarsen_valued" + names};
}

// The endings a library's name and an archive's end in, without their dot,
// as each shell spells them.
std::vector<std::string> libraryEndings() {
    std::vector<std::string> endings{"qlb"};
    for (std::string_view ending : tarsen::archives::archiveNameEndings()) endings.emplace_back(ending.substr(1));
    return endings;
}

std::string joined(const std::vector<std::string>& words, std::string_view between) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : std::string(between)) + word;
    return text;
}

// local endings='[Qq][Ll][Bb]|...': an extended glob, each letter in either case.
Lines bashEndings() {
    std::vector<std::string> globs;
    for (const std::string& ending : libraryEndings()) {
        std::string glob;
        for (const char c : ending) {
            const char upper = dos::capital(c);
            const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            glob += upper == lower ? std::string(1, c) : std::string{'[', upper, lower, ']'};
        }
        globs.push_back(glob);
    }
    return {"local endings=" + singleQuoted(joined(globs, "|"))};
}

// endings='qlb|zip|...', matched in any letter case by (#i).
Lines zshEndings() { return {"local endings=" + singleQuoted(joined(libraryEndings(), "|"))}; }

// Regular expressions, their dots escaped.
Lines fishEndings() {
    std::string line = "set -g __tarsen_library_endings";
    for (const std::string& ending : libraryEndings()) {
        std::string pattern;
        for (const char c : ending) pattern += c == '.' ? std::string("\\.") : std::string(1, c);
        line += " " + singleQuoted(pattern);
    }
    return {line};
}

// The table for the completion test: each command's flags, its options
// with a value and the value's kind, and each of its operands' name, kind
// and whether it repeats.
std::string tableAsJson() {
    std::string json = "{";
    for (const Command& command : Commands) {
        json += std::string(json.size() > 1 ? ",\n " : "") + "\"" + std::string(command.name) + "\": {\"flags\": [";
        std::string flags, values;
        for (const Flag* flag : command.flags) {
            std::string& list = flag->value ? values : flags;
            list += std::string(list.empty() ? "" : ", ") + "\"" + std::string(flag->name) + "\"" +
                    (flag->value ? ": \"" + kindWord(flag->value->kind) + "\"" : "");
        }
        json += flags + "], \"values\": {" + values + "}, \"operands\": [";
        for (std::size_t i = 0; i < command.operands.size(); ++i) {
            const Operand& operand = *command.operands[i];
            json += std::string(i ? ", " : "") + "{\"name\": \"" + std::string(operand.name) + "\", \"kind\": \"" +
                    kindWord(operand.kind) + "\", \"repeats\": " + (many(operand) ? "true" : "false") + "}";
        }
        json += "]}";
    }
    return json + "}\n";
}

std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// The template with each marker line replaced by its lines; every marker
// must stand in it.
std::string filled(const fs::path& file, const std::map<std::string, std::function<Lines()>>& markers) {
    std::istringstream in(read(file));
    std::string out;
    std::size_t used = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t indent = line.find_first_not_of(' ');
        const auto marker = indent == std::string::npos ? markers.end() : markers.find(line.substr(indent));
        if (marker == markers.end()) {
            out += line + "\n";
            continue;
        }
        ++used;
        for (const std::string& made : marker->second()) out += line.substr(0, indent) + made + "\n";
    }
    if (used != markers.size()) throw std::runtime_error(file.string() + " lacks a marker or holds one twice");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const bool wellFormed = argc == 3 && !tools::isOption(argv[1]) && !tools::isOption(argv[2]);
    if (const auto status = tools::usageEnd(argc, argv, Usage, wellFormed)) return *status;
    const fs::path templates = argv[1], output = argv[2];
    try {
        fs::create_directories(output);
        write(output / "tarsen.bash",
              filled(templates / "tarsen.bash.in",
                     {{"@options@", bashOptions},
                      {"@values@", bashValues},
                      {"@operands@", bashOperands},
                      {"@endings@", bashEndings}}));
        write(output / "_tarsen", filled(templates / "_tarsen.in", {{"@commands@", zshCommands},
                                                                    {"@arguments@", zshArguments},
                                                                    {"@endings@", zshEndings}}));
        write(output / "tarsen.fish", filled(templates / "tarsen.fish.in", {{"@operands@", fishOperands},
                                                                           {"@valued@", fishValued},
                                                                           {"@commands@", fishCommands},
                                                                           {"@flags@", fishFlags},
                                                                           {"@endings@", fishEndings}}));
        write(output / "commands.json", tableAsJson());
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "make_completions: %s\n", fault.what());
        return 1;
    }
    return 0;
}
