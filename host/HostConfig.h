#pragma once
// How the DOS machine maps onto this host, as the environment configures it
// (TARSEN_DRIVES, TARSEN_PRINTER, COMSPEC, SHELL, PATH). Tests build one directly.

#include <optional>
#include <stdexcept>
#include <string>

namespace dos {

// The configuration or the place the program starts in cannot serve (a
// TARSEN_DRIVES that maps no usable drive, a current directory that cannot be
// read or holds none of the program's files): the program must not start. The
// message says why.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HostConfig {
    std::optional<std::string> drives;   // TARSEN_DRIVES: "C=/srv/dos/c;D=/media/cdrom"
    std::string currentDirectory;        // the host's current directory, absolute
    std::optional<std::string> printer;  // TARSEN_PRINTER: a path, or "|COMMAND"
    std::optional<std::string> comspec;  // COMSPEC
    std::optional<std::string> shell;    // SHELL
    std::string searchPath;              // PATH, where `lp` is looked for

    // Throws ConfigurationError when the current directory cannot be read.
    static HostConfig fromEnvironment();
};

}  // namespace dos
