// tarsen: looks inside Quick Libraries. The full-screen program takes no
// options of its own; the platform it runs on is configured through the
// environment. Given arguments, it is the command line for scripts.
#include <cstdio>
#include <exception>

#include "cli/CommandLine.h"
#include "console/Console.h"
#include "console/terminal/TerminalBackend.h"
#include "shell/StartUp.h"
#include "shell/Tarsen.h"

int main(int argc, char** argv) {
    // Any argument is the command line for scripts; none, the full screen.
    if (argc > 1) return tarsen::cli::runCommandLine(argc, argv, TARSEN_VERSION);
    try {
        const dos::HostConfig config = dos::HostConfig::fromEnvironment();
        tarsen::refuseAnUnpreparedDirectory(config);
        dos::TerminalBackend backend;
        dos::Console console(backend, config);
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
