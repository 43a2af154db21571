// tarsen: looks inside Quick Libraries. It takes no options of its own; the
// platform it runs on is configured through the environment.
#include <cstdio>
#include <cstring>
#include <exception>

#include "console/Console.h"
#include "console/terminal/TerminalBackend.h"
#include "shell/Tarsen.h"

namespace {

void printHelp() {
    std::printf(
        "Usage: tarsen\n"
        "Lists the procedures and data symbols of a Quick Library (.QLB), the Quick\n"
        "Libraries of a directory, keeps its defaults in TARSEN.DEF in the current\n"
        "directory and offers on-line help and a drop to the command interpreter.\n"
        "It needs an 80x25 terminal and reads its screen images from the current\n"
        "directory.\n"
        "\n"
        "Environment:\n"
        "  TARSEN_DRIVES   drive letters and their directories, as C=/srv/dos/c;D=/mnt\n"
        "                  (unset: drive C: is /)\n"
        "  TARSEN_PRINTER  where printing goes: a file or device, or |COMMAND\n"
        "                  (unset: |lp when lp is on the PATH)\n"
        "  COMSPEC, SHELL  the command interpreter of the drop to DOS\n"
        "\n"
        "  tarsen --version  prints the version\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tarsen %s\n", TARSEN_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        printHelp();
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "tarsen: takes no arguments (see tarsen --help)\n");
        return 2;
    }
    try {
        dos::TerminalBackend backend;
        dos::Console console(backend, dos::HostConfig::fromEnvironment());
        tarsen::Program program(console);
        return tarsen::run(program);
    } catch (const dos::NoTerminal& fault) {
        std::fprintf(stderr, "tarsen: %s\n", fault.what());
        return 2;
    } catch (const dos::ConfigurationError& fault) {
        std::fprintf(stderr, "tarsen: %s\n", fault.what());
        return 2;
    } catch (const std::exception& fault) {
        // The terminal has been restored by now.
        std::fprintf(stderr, "tarsen: internal error: %s\n", fault.what());
        return 70;
    }
}
