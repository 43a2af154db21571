#include "console/Console.h"

#include <ctime>

#include "console/files/Channels.h"
#include "console/files/DosFileSystem.h"
#include "console/files/Printer.h"
#include "console/host/FaultInjection.h"
#include "console/interpreter/CommandInterpreter.h"
#include "console/machine/LineEditor.h"
#include "console/machine/LineItem.h"
#include "console/machine/ScreenImage.h"

namespace dos {

namespace {
// Output in bulk is shown at this rate.
constexpr std::chrono::milliseconds OutputPresentInterval{30};

std::tm localTime(Clock::time_point time) {
    const std::time_t seconds =
        Clock::to_time_t(std::chrono::round<std::chrono::seconds>(time));
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

Text clockText(const char* format, const std::tm& time) {
    char buffer[16];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return Text(buffer, length);
}
}  // namespace

Console::Console(Backend& backend, const HostConfig& config)
    : backend_(backend),
      config_(config),
      faults_(std::make_unique<FaultPlan>()),
      fileSystem_(std::make_unique<DosFileSystem>(config_, *faults_)),
      printer_(std::make_unique<Printer>(
          config_, *faults_, [this] { listenWhileWaiting(); },
          [this](std::string_view lines) { backend_.tellAtEnd(lines); })),
      channels_(std::make_unique<Channels>(*fileSystem_, *printer_, *this)),
      interpreter_(std::make_unique<CommandInterpreter>(*this)) {
    if (const std::optional<ScreenPosition> start = backend_.startPosition())
        screen_.startOverTerminal(start->row, start->column);
}

Console::~Console() {
    // The last screen stays on the terminal when the program ends.
    try {
        present();
    } catch (...) {
    }
}

void Console::ClearScreen() { screen_.clear(); }

void Console::Locate(int row, int column) { screen_.locate(row, column); }

void Console::SetColour(int foreground, int background, int border) {
    screen_.setColour(foreground, background, border);
}

void Console::SelectTextScreen() {
    // The 80x25 colour text screen is the only screen there is.
}

void Console::ShowScreenImage(const Text& fileName) {
    showScreenImage(screen_, fileSystem_->readWholeFile(fileName));
}

void Console::PrintText(const Text& text, Ending ending) {
    screen_.print(text, ending);
    afterOutput();
}

void Console::present() {
    backend_.present(screen_);
    lastPresent_ = backend_.now();
}

void Console::afterOutput() {
    if (backend_.now() - lastPresent_ < OutputPresentInterval) return;
    present();
    fetchKeys(std::chrono::milliseconds{0});
}

void Console::listenWhileWaiting() {
    present();
    fetchKeys(std::chrono::milliseconds{0});
}

void Console::fetchKeys(std::chrono::milliseconds maxWait) {
    backend_.readKeys(keys_, keys_.empty() ? maxWait : std::chrono::milliseconds{0});
    if (breaking_) return;
    for (const Key& key : keys_)
        if (key == BreakKey) breakProgram();
}

Console::ScreenState Console::screenState() const {
    return ScreenState{screen_.changes(), ScreenPosition{screen_.row(), screen_.column()},
                       screen_.cursorVisible(), screen_.border()};
}

std::chrono::milliseconds Console::pollWait() const {
    using std::chrono::milliseconds;
    // A pass that changed the screen gets its answer at once: whatever it
    // shows is to be seen, and it may poll again with more to show.
    if (idleState_ != screenState()) return milliseconds{0};
    // The pass came round with nothing changed: the loop is idle, and nothing
    // it shows can change before a key, a signal, or the next second of the
    // clock. The time shown is rounded to the second, so it changes at each
    // half second; the wait ends just after that.
    const auto now = std::chrono::duration_cast<milliseconds>(backend_.now().time_since_epoch());
    const milliseconds sinceChange = (now + milliseconds{500}) % milliseconds{1000};
    return milliseconds{1000} - sinceChange + milliseconds{1};
}

Key Console::PollKey() {
    // Returns at once with what is waiting; only a pass of a poll loop that
    // changed nothing on the screen waits here for the next thing to show.
    if (keys_.empty()) {
        present();
        fetchKeys(pollWait());
    }
    if (keys_.empty()) {
        idleState_ = screenState();
        return Key{};
    }
    idleState_.reset();
    Key key = keys_.front();
    keys_.pop_front();
    return key;
}

Key Console::nextKey() {
    for (;;) {
        Key key = PollKey();
        if (!key.empty()) return key;
    }
}

void Console::WaitForKey() { nextKey(); }

Text Console::ReadLine(const Text& prompt, bool stay) {
    screen_.print(prompt, Ending::None);
    LineEditor editor(screen_);
    screen_.setCursorVisible(true);
    for (;;) {
        const LineEditor::Outcome outcome = editor.apply(nextKey());
        if (outcome == LineEditor::Outcome::Done) break;
        if (outcome == LineEditor::Outcome::Refused) backend_.beep();
    }
    screen_.setCursorVisible(false);
    editor.moveCursorToEnd();
    if (!stay) screen_.newline();
    return editor.text();
}

Text Console::ReadItem(const Text& prompt) {
    for (;;) {
        if (std::optional<Text> item = parseItem(ReadLine(prompt, false))) return *item;
        PrintText("", Ending::Newline);
        PrintText("Redo from start", Ending::Newline);
    }
}

Text Console::CurrentDate() { return clockText("%m-%d-%Y", localTime(backend_.now())); }

Text Console::CurrentTime() { return clockText("%H:%M:%S", localTime(backend_.now())); }

void Console::breakProgram() {
    breaking_ = true;
    keys_.clear();
    screen_.setCursorVisible(false);
    screen_.print("*Break*", Ending::Newline);
    screen_.print("Hit any key to return to system", Ending::Newline);
    present();
    // While the terminal shows its notice instead of the screen no one can
    // read this: the break key that asked to leave ends the program at once.
    if (backend_.screenVisible()) nextKey();
    // The break means leave now: the printer's job waits for nobody.
    printer_->leave();
    try {
        CloseAllFiles();
    } catch (const DosError&) {
        // The program ends now; a file that could not be finished stays as it is.
    }
    throw ProgramEnd(130);
}

}  // namespace dos
