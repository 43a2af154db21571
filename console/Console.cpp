#include "console/Console.h"

#include <ctime>

#include "console/files/Channels.h"
#include "console/files/DosFileSystem.h"
#include "console/files/Printer.h"
#include "console/interpreter/CommandInterpreter.h"
#include "console/machine/ScreenImage.h"
#include "host/FaultInjection.h"
#include "host/HostLocale.h"

namespace dos {

namespace {
std::tm localTime(Clock::time_point time) {
    return dos::localTime(Clock::to_time_t(std::chrono::round<std::chrono::seconds>(time)));
}

Text clockText(const char* format, const std::tm& time) {
    // The longest format used here, the date, takes 10 characters and a terminating null. strftime
    // returns 0 for a result that does not fit, which would give an empty text.
    char buffer[16];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return Text(buffer, length);
}
}  // namespace

// Members are initialised in the order the header declares them, so each part may refer to those
// before it, and they are destroyed in reverse. The parts get config_, the console's own copy, not
// the parameter. The break callback reaches printer_ and channels_, which are made after session_,
// so it must not run before construction ends.
Console::Console(Backend& backend, const HostConfig& config)
    : config_(config),
      faults_(std::make_unique<FaultPlan>()),
      session_(backend, [this] { leaveAtBreak(); }),
      fileSystem_(std::make_unique<DosFileSystem>(config_, *faults_)),
      printer_(std::make_unique<Printer>(
          config_, *faults_, [&session = session_] { session.listenWhileWaiting(); },
          [&backend](std::string_view lines) { backend.tellAtEnd(lines); })),
      channels_(std::make_unique<Channels>(
          *fileSystem_, *printer_, config_.currentDirectory,
          [&session = session_](const Text& text, Ending ending) { session.print(text, ending); })),
      interpreter_(std::make_unique<CommandInterpreter>(
          CommandInterpreter::Parts{session_, *fileSystem_, *printer_, config_, *faults_})) {}

Console::~Console() {
    // The last screen stays on the terminal when the program ends.
    try {
        // An exception leaving a destructor would terminate the program, so a failed last display
        // is dropped.
        present();
    } catch (...) {
    }
}

void Console::leaveAtBreak() {
    // The break means leave now: the printer's job waits for nobody.
    printer_->leave();
    try {
        CloseAllFiles();
    } catch (const DosError&) {
        // The program ends now; a file that could not be finished stays as it is.
    }
}

void Console::ClearScreen() { screen().clear(); }

void Console::Locate(int row, int column) { screen().locate(row, column); }

void Console::SetColour(int foreground, int background, int border) {
    screen().setColour(foreground, background, border);
}

void Console::SelectTextScreen() {
    // The 80x25 colour text screen is the only screen there is.
}

void Console::ShowScreenImage(const Text& fileName) {
    showScreenImage(screen(), fileSystem_->readWholeFile(fileName));
}

void Console::PrintText(const Text& text, Ending ending) { session_.print(text, ending); }

Key Console::PollKey() { return session_.pollKey(); }

void Console::WaitForKey() { session_.nextKey(); }

Text Console::ReadLine(const Text& prompt, bool stay) { return session_.readLine(prompt, stay); }

Text Console::ReadItem(const Text& prompt) { return session_.readItem(prompt); }

Text Console::CurrentDate() { return clockText("%m-%d-%Y", localTime(backend().now())); }

Text Console::CurrentTime() { return clockText("%H:%M:%S", localTime(backend().now())); }

}  // namespace dos
