/*
 * Runs a host shell on the console's own terminal: it picks the program, shows the pending screen,
 * lends the terminal, waits for the child and takes the terminal back. A failed start leaves as a
 * DOS error through throwHostError.
 */
#include "console/interpreter/DropToShell.h"

#include <optional>
#include <system_error>

#include "console/files/HostErrors.h"
#include "console/host/FaultInjection.h"
#include "console/host/HostConfig.h"
#include "console/host/HostProcess.h"
#include "console/machine/ScreenSession.h"

namespace dos {

namespace {
const char* const FallbackShell = "/bin/sh";

// The terminal handed to the shell, taken back on every way out.
class TerminalLent {
public:
    explicit TerminalLent(ScreenSession& session) : session_(session) { session_.backend().suspend(); }
    ~TerminalLent() { session_.backend().resume(session_.screen()); }
    TerminalLent(const TerminalLent&) = delete;
    TerminalLent& operator=(const TerminalLent&) = delete;

private:
    ScreenSession& session_;
};
}  // namespace

std::string shellProgram(const HostConfig& config) {
    for (const std::optional<std::string>& candidate : {config.comspec, config.shell}) {
        if (!candidate) continue;
        if (std::optional<std::string> program = findHostProgram(*candidate, config.searchPath))
            return *program;
    }
    // Returned without a lookup, so a fallback that is absent shows up only when the start fails.
    return FallbackShell;
}

void dropToShell(ScreenSession& session, const HostConfig& config, FaultPlan& faults) {
    const std::string program = shellProgram(config);
    // Checked before the terminal is lent, so an injected failure leaves the screen in place.
    if (const int injected = faults.check(HostOperation::Spawn)) throwHostError(injected, HostActivity::Spawn);
    // What the screen holds ("Type <EXIT> to return ...") shows before the shell starts below it.
    session.present();
    // Declared outside the try block, so the terminal comes back after a normal end and also while
    // the error thrown by the handler unwinds.
    TerminalLent lent(session);
    try {
        ChildProcess shell = session.backend().startOnTerminal(program, {program});
        shell.wait();
    } catch (const std::system_error& error) {
        throwHostError(error.code().value(), HostActivity::Spawn);
    }
}

}  // namespace dos
