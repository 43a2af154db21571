#include "host/HostConfig.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace dos {

namespace {
std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Only a buffer too small for the path (ERANGE) is worth another try; a
// directory that is gone or cannot be read leaves no current drive to start on.
std::string hostCurrentDirectory() {
    std::vector<char> buffer(4096);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE)
            throw ConfigurationError(std::string("the current directory cannot be read: ") + std::strerror(errno));
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}
}  // namespace

HostConfig HostConfig::fromEnvironment() {
    HostConfig config;
    config.drives = variable("TARSEN_DRIVES");
    config.currentDirectory = hostCurrentDirectory();
    config.printer = variable("TARSEN_PRINTER");
    config.comspec = variable("COMSPEC");
    config.shell = variable("SHELL");
    config.searchPath = variable("PATH").value_or("/usr/bin:/bin");
    return config;
}

}  // namespace dos
