#pragma once
// The commands for scripts. Each writes its results through an Output and
// returns the program's exit status.

#include <optional>
#include <string>
#include <vector>

#include "cli/Output.h"

namespace tarsen::cli {

inline constexpr int ExitSuccess = 0;
inline constexpr int ExitNothingFound = 1;  // find: no library holds the name
// diff: something differs; check: a library has a problem; need: a name is not found.
inline constexpr int ExitNotAllWell = 1;
inline constexpr int ExitTrouble = 2;       // something could not be read or made; a usage mistake

struct SymbolsRequest {
    bool all = false;  // also the names the listing leaves out
    bool json = false;
    std::vector<std::string> libraries;
};
int listSymbols(const SymbolsRequest& request, Output& output);

struct LibrariesRequest {
    bool all = false;
    bool json = false;
    std::vector<std::string> directories;  // none: the current one
};
int listLibraries(const LibrariesRequest& request, Output& output);

struct FindRequest {
    bool json = false;
    std::string name;
    std::vector<std::string> paths;  // none: the current directory
};
int findSymbol(const FindRequest& request, Output& output);

struct DiffRequest {
    bool all = false;
    bool json = false;
    std::string oldLibrary;
    std::string newLibrary;
};
int diffLibraries(const DiffRequest& request, Output& output);

struct CheckRequest {
    bool json = false;
    std::vector<std::string> paths;
};
int checkLibraries(const CheckRequest& request, Output& output);

struct InfoRequest {
    bool json = false;
    std::vector<std::string> libraries;
};
int showInfo(const InfoRequest& request, Output& output);

struct NeedRequest {
    bool json = false;
    std::vector<std::string> in;  // none: the current directory
    std::vector<std::string> sources;
};
int findNeeded(const NeedRequest& request, Output& output);

// Makes the directory (none: the current one) a place the full-screen
// program can start in.
int initDirectory(const std::optional<std::string>& directory, Output& output);

}  // namespace tarsen::cli
