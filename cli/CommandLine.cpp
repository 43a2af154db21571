#include "cli/CommandLine.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/Usage.h"
#include "console/host/HostLocale.h"

namespace tarsen::cli {

namespace {

constexpr std::array<std::string_view, 4> CommandNames{"symbols", "libraries", "find", "init"};

void write(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

// A mistake: what was wrong, then the short usage, on standard error.
int usageMistake(std::FILE* err, std::string_view what) {
    std::fprintf(err, "tarsen: %.*s\n", static_cast<int>(what.size()), what.data());
    write(err, ShortUsage);
    return ExitTrouble;
}

// The status once everything is written, or, when it cannot be, 2 and
// what went wrong.
int finished(Output& output, int status) {
    if (output.flush()) return status;
    output.error(std::string("write error: ") + output.failure());
    return ExitTrouble;
}

// The help or the version on standard output.
int writeOut(std::FILE* out, std::FILE* err, std::string_view text) {
    Output output(out, err, Encoding::Ascii);
    output.add(text);
    return finished(output, ExitSuccess);
}

int runCommand(int argc, const char* const* argv, std::string_view version) {
    std::FILE* const out = stdout;
    std::FILE* const err = stderr;
    const std::string first = argc > 1 ? argv[1] : "";
    if (!first.starts_with('-') && std::find(CommandNames.begin(), CommandNames.end(), first) == CommandNames.end())
        return usageMistake(err, "unknown command: " + first);

    CLI::App app("", "tarsen");
    app.set_help_flag("-h,--help");
    bool showVersion = false;
    app.add_flag("--version", showVersion);
    app.require_subcommand(0, 1);

    SymbolsRequest symbols;
    CLI::App* symbolsCommand = app.add_subcommand("symbols");
    symbolsCommand->add_flag("--all", symbols.all);
    symbolsCommand->add_flag("--json", symbols.json);
    symbolsCommand->add_option("LIBRARY", symbols.libraries)->required();

    LibrariesRequest libraries;
    CLI::App* librariesCommand = app.add_subcommand("libraries");
    librariesCommand->add_flag("--all", libraries.all);
    librariesCommand->add_flag("--json", libraries.json);
    librariesCommand->add_option("DIRECTORY", libraries.directories);

    FindRequest find;
    CLI::App* findCommand = app.add_subcommand("find");
    findCommand->add_flag("--json", find.json);
    findCommand->add_option("NAME", find.name)->required();
    findCommand->add_option("PATH", find.paths);

    std::optional<std::string> initDirectoryName;
    CLI::App* initCommand = app.add_subcommand("init");
    initCommand->add_option("DIRECTORY", initDirectoryName);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return writeOut(out, err, FullHelp);
    } catch (const CLI::ParseError& mistake) {
        return usageMistake(err, mistake.what());
    }
    if (showVersion) return writeOut(out, err, "tarsen " + std::string(version) + "\n");

    // Output gathers its own large writes; each goes to the host whole.
    std::setvbuf(out, nullptr, _IONBF, 0);
    Output output(out, err, dos::userLocaleIsUtf8() ? Encoding::Utf8 : Encoding::Ascii);
    int status = ExitTrouble;
    if (*symbolsCommand)
        status = listSymbols(symbols, output);
    else if (*librariesCommand)
        status = listLibraries(libraries, output);
    else if (*findCommand)
        status = findSymbol(find, output);
    else if (*initCommand)
        status = initDirectory(initDirectoryName, output);
    else
        return usageMistake(err, "a command is missing");
    return finished(output, status);
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::string_view version) {
    try {
        return runCommand(argc, argv, version);
    } catch (const std::bad_alloc&) {
        // Where no path is to blame: nothing more is allocated to say so.
        std::fputs("tarsen: out of memory\n", stderr);
        return ExitTrouble;
    }
}

}  // namespace tarsen::cli
