#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "archives/Archives.h"
#include "cli/commands/Commands.h"
#include "cli/report/Output.h"
#include "cli/table/CommandTable.h"
#include "cli/table/Usage.h"
#include "host/HostLocale.h"
#include "host/HostTuning.h"

namespace tarsen::cli {

namespace {

void write(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// A mistake: what was wrong, then the short usage, on standard error.
int usageMistake(std::FILE* err, std::string_view what) {
    std::fprintf(err, "tarsen: %.*s\n", static_cast<int>(what.size()), what.data());
    write(err, shortUsage());
    return ExitTrouble;
}

// The status once everything is written, or, when it cannot be, 2 and
// what went wrong.
int finished(Output& output, int status) {
    if (output.flush()) return status;
    output.error("write error: " + output.failure());
    return ExitTrouble;
}

// The help or the version on standard output.
int writeOut(std::FILE* out, std::FILE* err, std::string_view text) {
    Output output(out, err, Encoding::Ascii);
    output.add(text);
    return finished(output, ExitSuccess);
}

// The version, and the archives the host's libarchive leaves unread: the
// formats and filters it lacks, or all where it cannot be loaded.
std::string versionText(std::string_view version) {
    std::string text = "tarsen " + std::string(version) + "\n";
    try {
        const archives::ReaderVersion reader = archives::readerVersion();
        if (reader.lacking.empty()) return text;
        text += reader.version + " lacks ";
        for (std::size_t at = 0; at < reader.lacking.size(); ++at)
            text += (at == 0 ? "" : at + 1 == reader.lacking.size() ? " and " : ", ") + reader.lacking[at];
        return text + ": archives that need them are not read\n";
    } catch (const std::runtime_error& unloaded) {
        return text + unloaded.what() + ": no archive is read\n";
    }
}

// The command's flags and operands as the parser's, filling in its request.
CLI::App* addCommand(CLI::App& app, const Command& command, Request& request) {
    CLI::App* parser = app.add_subcommand(std::string(command.name));
    for (const Flag* flag : command.flags) {
        if (flag->value)
            // One value each time it is given.
            parser->add_option(std::string(flag->name), request.values(*flag))->allow_extra_args(false);
        else
            parser->add_flag(std::string(flag->name), request.flag(*flag));
    }
    using Count = Operand::Count;
    for (const Operand* operandOf : command.operands) {
        const Operand& operand = *operandOf;
        std::vector<std::string>& words = request.given(operand);
        const std::string name(operand.name);
        // A single word is parsed as one, so that the next operand takes the words after it.
        const bool single = operand.count == Count::One || operand.count == Count::Optional;
        CLI::Option* option =
            single ? parser->add_option_function<std::string>(name, [&words](const std::string& word) { words = {word}; })
                   : parser->add_option_function<std::vector<std::string>>(
                         name, [&words](const std::vector<std::string>& given) { words = given; });
        if (operand.count == Count::One || operand.count == Count::OneOrMore) option->required();
    }
    return parser;
}

int runCommand(int argc, const char* const* argv, std::string_view version) {
    std::FILE* const out = stdout;
    std::FILE* const err = stderr;
    const std::string first = argc > 1 ? argv[1] : "";
    if (!first.starts_with('-') && !commandNamed(first)) return usageMistake(err, "unknown command: " + first);

    CLI::App app("", "tarsen");
    app.set_help_flag("-h,--help");
    bool showVersion = false;
    app.add_flag("--version", showVersion);
    app.require_subcommand(0, 1);

    const Encoding encoding = dos::userLocaleIsUtf8() ? Encoding::Utf8 : Encoding::Ascii;
    std::vector<Request> requests;
    requests.reserve(Commands.size());  // the parser keeps references into each
    std::vector<CLI::App*> parsers;
    for (const Command& command : Commands)
        parsers.push_back(addCommand(app, command, requests.emplace_back(command, encoding)));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return writeOut(out, err, fullHelp());
    } catch (const CLI::ParseError& mistake) {
        return usageMistake(err, mistake.what());
    }
    if (showVersion) return writeOut(out, err, versionText(version));
    const auto chosen =
        std::find_if(parsers.begin(), parsers.end(), [](const CLI::App* parser) { return static_cast<bool>(*parser); });
    if (chosen == parsers.end()) return usageMistake(err, "a command is missing");
    const auto index = static_cast<std::size_t>(chosen - parsers.begin());
    const Request& request = requests[index];

    // Output gathers its own large writes; each goes to the host whole.
    std::setvbuf(out, nullptr, _IONBF, 0);
    Output output(out, err, encoding);
    const Command& command = Commands[index];
    const std::unique_ptr<Reporter> reporter =
        request.has(JsonFlag) ? jsonReporter(output, command.json) : textReporter(output);
    int status = ExitTrouble;
    try {
        status = runOf(command)(request, *reporter);
        reporter->finish();
    } catch (const OutputFailed&) {
        // Said by finished(), as any write that failed.
    }
    return finished(output, status);
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::string_view version) {
    // Before any thread is started.
    dos::keepLocalTimeZone();
    dos::keepFreedMemoryForReuse();
    try {
        return runCommand(argc, argv, version);
    } catch (const std::bad_alloc&) {
        // Where no path is to blame: nothing more is allocated to say so.
        std::fputs("tarsen: out of memory\n", stderr);
        return ExitTrouble;
    }
}

}  // namespace tarsen::cli
