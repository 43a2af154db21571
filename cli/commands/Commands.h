#pragma once
// The commands for scripts, each run for its row of the command table: it
// reads what was given from the request, hands its results to the reporter,
// and returns the program's exit status.

#include "cli/report/Reporter.h"
#include "cli/table/CommandTable.h"
#include "cli/table/Request.h"

namespace tarsen::cli {

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitNothingFound = 1;  // find: no library holds the name
// diff: something differs; check: a library has a problem; need: a name is not found.
inline constexpr int ExitNotAllWell = 1;
inline constexpr int ExitTrouble = 2;       // something could not be read or made; a usage mistake

// symbols [--all] LIBRARY...
int listSymbols(const Request& request, Reporter& reporter);
// libraries [--all] [DIRECTORY...]: none, the current one
int listLibraries(const Request& request, Reporter& reporter);
// find NAME [PATH...]: none, the current directory
int findSymbol(const Request& request, Reporter& reporter);
// diff [--all] OLD NEW
int diffLibraries(const Request& request, Reporter& reporter);
// check PATH...
int checkLibraries(const Request& request, Reporter& reporter);
// info LIBRARY...
int showInfo(const Request& request, Reporter& reporter);
// need [--in PATH]... SOURCE...: no --in, the current directory
int findNeeded(const Request& request, Reporter& reporter);
// init [DIRECTORY]: makes the directory (none: the current one) a place the
// full-screen program can start in
int initDirectory(const Request& request, Reporter& reporter);

using CommandRun = int (*)(const Request& request, Reporter& reporter);
// The function that runs a row of the command table.
CommandRun runOf(const Command& command);

}  // namespace tarsen::cli
