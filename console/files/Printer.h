#pragma once
// The first parallel printer: one byte stream shared by the device PRN and
// PrintToPrinter, opened at first use. TARSEN_PRINTER says where it goes: a
// path (a device or a file, appended to) or "|COMMAND" (a pipe to a command,
// started without a shell, its words split at blanks). Unset, it is a pipe to
// `lp` when that is on the PATH, with the CP437 bytes turned into UTF-8 for
// CUPS's text filter; otherwise there is no printer and printing fails with
// DeviceTimeout. What a command writes to its standard error never reaches
// the screen: it is told at the end of the program, once per distinct text.

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine/Text.h"
#include "host/FaultInjection.h"
#include "host/HostCalls.h"
#include "host/HostConfig.h"
#include "host/HostProcess.h"
#include "host/OutputCapture.h"
#include "host/UniqueFd.h"

namespace dos {

class Printer {
public:
    // Called again and again while the printer keeps the program waiting (a
    // printer that accepts nothing, a command that has not ended): the
    // keyboard is read there, so that the break key works during every wait.
    // It may throw to end the wait.
    using WhileWaiting = std::function<void()>;
    // Takes lines for the user to read when the program has ended: what a
    // command wrote to its standard error, each line of it as
    // `tarsen: the printer command "lp" said: ...`.
    using TellAtEnd = std::function<void(std::string_view lines)>;

    // Without whileWaiting (the printer on its own) nothing is read meanwhile;
    // without tellAtEnd what a command says is dropped.
    Printer(const HostConfig& config, FaultPlan& faults, WhileWaiting whileWaiting = {},
            TellAtEnd tellAtEnd = {});
    // As leave does.
    ~Printer();
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // Prints as PrintText does on an 80-column line: a newline is CR LF, and
    // CR LF also follows at once the 80th character of a line. A failure throws
    // DeviceTimeout (not ready), DeviceFault or DeviceIoError (any other); the
    // column then stays as it was, so the retried print lays out the same.
    void print(const Text& text, Ending ending);

    // Hands the current job on: a pipe is closed and its command waited for,
    // a file or device closed. The next print starts a new job; the column
    // carries over. A command that has not ended within the printer's
    // time-out is ended and gives DeviceTimeout. A command that ended badly
    // gives DeviceFault and has not taken the job: it is kept, and the retried
    // endJob (or the next print) hands all of it to a new run of the command.
    void endJob();

    // The program is going (the break key, or any other end): the job ends
    // now. The stream is closed; a command that still takes bytes gets a
    // moment to finish with what it was given and is then ended, one that
    // accepts nothing is ended at once; a job a command refused is given up.
    // The column carries over.
    void leave();

    // Characters already on the current printer line.
    int column() const { return column_; }

private:
    struct Destination {
        std::optional<std::string> path;   // a device or file
        std::vector<std::string> command;  // or the words of a command
        bool toUtf8 = false;
    };
    static Destination chooseDestination(const HostConfig& config);

    // One run of the command and what it writes to its standard error. However
    // the run goes, it is ended (at once, if it still runs) when it goes, and
    // what it said is told.
    struct Run {
        Run(Printer& owner, ChildProcess started, OutputCapture errors);
        ~Run();
        Run(Run&& other) noexcept;
        Run& operator=(Run&&) = delete;
        Printer* printer;  // none once moved from
        ChildProcess process;
        OutputCapture said;
    };

    void open();
    void write(const Text& bytes);
    void send(const std::string& data);
    // Until the stream takes bytes again; DeviceTimeout after the time-out.
    void awaitRoom();
    // The command's wait status; none when it did not end within the time
    // given and was ended. Without listening, nothing is read meanwhile.
    std::optional<int> awaitEnd(Run& run, std::chrono::milliseconds within, bool listening);
    // Once per distinct text, for the end of the program.
    void tellWords(const OutputCapture& said);
    [[noreturn]] void fail(int errnoValue);
    // Gives up the stream and ends its command: after a fault the next print
    // starts afresh.
    void abandonStream();

    std::string searchPath_;  // where the command is looked for at each start
    FaultPlan& faults_;
    HostCalls host_{faults_};  // the stream opens, is written and starts its command through it
    WhileWaiting whileWaiting_;
    TellAtEnd tellAtEnd_;
    std::set<std::string> told_;  // what the command's runs have said so far
    Destination destination_;
    int column_ = 0;
    UniqueFd stream_;
    std::optional<Run> command_;
    // A write waits for the stream to take bytes (the job may be ended from
    // within that wait, by the break key).
    bool awaitingRoom_ = false;
    // What the current job has given a command so far, until a run of the
    // command has taken it all (ended with status 0).
    std::string untakenJob_;
};

}  // namespace dos
