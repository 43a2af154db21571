#pragma once
// How the tools answer -h or --help (their usage on standard output, status 0)
// and a call they cannot serve (the usage on standard error, status 2).

#include <cstdio>
#include <cstring>
#include <optional>

namespace tools {

// An argument that is an option rather than a name ("-" alone is a name).
inline bool isOption(const char* argument) { return argument[0] == '-' && argument[1] != '\0'; }

// The status to end with at once, if the call is for help or not well formed.
inline std::optional<int> usageEnd(int argc, char** argv, const char* usage, bool wellFormed) {
    if (argc >= 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (wellFormed) return std::nullopt;
    std::fputs(usage, stderr);
    return 2;
}

}  // namespace tools
