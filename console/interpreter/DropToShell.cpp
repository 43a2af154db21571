#include "console/interpreter/DropToShell.h"

#include <exception>
#include <optional>
#include <system_error>

#include "console/files/HostErrors.h"
#include "console/machine/DosError.h"
#include "console/machine/ScreenSession.h"
#include "host/FaultInjection.h"
#include "host/HostConfig.h"
#include "host/HostProcess.h"

namespace dos {

namespace {
const char* const FallbackShell = "/bin/sh";

// The shell on the terminal. One that has not ended when the drop is left
// early (its terminal gone, a fault) is hung up with everything this program
// started, as the hang-up of a terminal ends what runs on it, and reaped.
class ShellOnTerminal {
public:
    ShellOnTerminal(Backend& backend, const std::string& program)
        : backend_(backend), shell_(start(backend, program)) {}
    ~ShellOnTerminal() {
        if (!ended_) hangUpDescendants();
    }
    ShellOnTerminal(const ShellOnTerminal&) = delete;
    ShellOnTerminal& operator=(const ShellOnTerminal&) = delete;

    void await() {
        backend_.awaitOnTerminal(shell_);
        ended_ = true;
    }

private:
    static ChildProcess start(Backend& backend, const std::string& program) {
        try {
            return backend.startOnTerminal(program, {program});
        } catch (const std::system_error& error) {
            throwHostError(error.code().value(), HostActivity::Spawn);
        }
    }

    Backend& backend_;
    ChildProcess shell_;
    bool ended_ = false;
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
    if (const int injected = faults.check(HostOperation::Spawn)) throwHostError(injected, HostActivity::Spawn);
    // What the screen holds ("Type <EXIT> to return ...") shows before the shell starts below it.
    session.present();
    Backend& backend = session.backend();
    // A terminal gone at the hand-back, while the shell runs or at the
    // take-back ends the program as a hang-up (ProgramEnd), and nothing more
    // is written to it; on every other way out the terminal is taken back.
    backend.suspend();
    std::exception_ptr failure;
    try {
        ShellOnTerminal shell(backend, program);
        shell.await();
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    backend.resume(session.screen());
    if (failure) std::rethrow_exception(failure);
}

}  // namespace dos
