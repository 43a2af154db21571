#include "cli/commands/Commands.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace tarsen::cli {

namespace {

constexpr std::pair<std::string_view, CommandRun> Runs[] = {
    {"symbols", listSymbols}, {"libraries", listLibraries}, {"find", findSymbol}, {"diff", diffLibraries},
    {"check", checkLibraries}, {"info", showInfo},           {"need", findNeeded}, {"init", initDirectory},
};

}  // namespace

CommandRun runOf(const Command& command) {
    const auto found = std::find_if(std::begin(Runs), std::end(Runs),
                                    [&](const auto& run) { return run.first == command.name; });
    if (found == std::end(Runs)) throw std::logic_error("no function runs the command " + std::string(command.name));
    return found->second;
}

}  // namespace tarsen::cli
