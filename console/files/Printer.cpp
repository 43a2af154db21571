#include "console/files/Printer.h"

#include <cerrno>
#include <chrono>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "console/files/HostErrors.h"
#include "console/machine/DosError.h"
#include "console/machine/PrintLayout.h"
#include "text/Cp437.h"

namespace dos {

namespace {
// A printer that accepts nothing for this long, or a command that has not
// ended this long after its job, is not ready (DeviceTimeout), as a DOS
// printer timed out.
constexpr std::chrono::milliseconds PrinterTimeout{10000};
// Every wait for the printer looks at the keyboard this often.
constexpr std::chrono::milliseconds WaitSlice{10};
// When the program goes, a command that takes its bytes gets this long to
// finish with the job it was handed (lp to spool it).
constexpr std::chrono::milliseconds LeavingGrace{500};
// What a run of a command writes to its standard error is kept up to this much.
constexpr std::size_t KeptWords = 4096;

const Text LineEnd = "\r\n";
// A line of 80 characters ends at once.
constexpr PrintLine Line{ScreenColumns, PrintLine::Wrap::AtOnce};

// For the pipe to CUPS, whose text filter reads UTF-8: the code page's
// characters 0x80-0xFF as their glyphs. Bytes below 0x80 are ASCII and control
// codes to a printer (CR, LF, FF), and go through unchanged.
std::string toUtf8(const Text& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += cp437::utf8Glyph(c);
    }
    return out;
}

// Text a command wrote, for the user's terminal: control characters as \xHH,
// so that none of it can act on the terminal.
std::string shown(std::string_view text) {
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char c : text) {
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Each line that holds more than blanks, as `tarsen: the printer command
// "NAME" said: LINE`; a text cut short ends in " [...]".
std::string linesSaying(const std::string& command, std::string_view text, bool cut) {
    const std::string lead = "tarsen: the printer command \"" + shown(command) + "\" said: ";
    std::string lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        lines += lead + shown(line) + (cut && text.empty() ? " [...]" : "") + "\n";
    }
    return lines;
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
        const std::size_t end = text.find(' ', start);
        words.push_back(text.substr(start, end - start));
        start = end;
    }
    return words;
}
}  // namespace

Printer::Printer(const HostConfig& config, FaultPlan& faults, WhileWaiting whileWaiting,
                 TellAtEnd tellAtEnd)
    : searchPath_(config.searchPath),
      faults_(faults),
      whileWaiting_(std::move(whileWaiting)),
      tellAtEnd_(std::move(tellAtEnd)),
      destination_(chooseDestination(config)) {}

Printer::~Printer() { leave(); }

Printer::Run::Run(Printer& owner, ChildProcess started, OutputCapture errors)
    : printer(&owner), process(std::move(started)), said(std::move(errors)) {}

Printer::Run::Run(Run&& other) noexcept
    : printer(std::exchange(other.printer, nullptr)),
      process(std::move(other.process)),
      said(std::move(other.said)) {}

Printer::Run::~Run() {
    if (!printer) return;
    process.end();
    said.collect();
    try {
        printer->tellWords(said);
    } catch (const std::bad_alloc&) {
        // Then the words are lost; the printer goes on.
    }
}

Printer::Destination Printer::chooseDestination(const HostConfig& config) {
    Destination destination;
    if (config.printer && !config.printer->empty()) {
        if ((*config.printer)[0] == '|')
            destination.command = wordsOf(config.printer->substr(1));
        else
            destination.path = *config.printer;
    } else if (findHostProgram("lp", config.searchPath)) {
        destination.command = {"lp"};
        destination.toUtf8 = true;
    }
    return destination;
}

void Printer::print(const Text& text, Ending ending) {
    struct OntoPaper {
        Text bytes;
        void characters(std::string_view piece) { bytes += piece; }
        void newline() { bytes += LineEnd; }
        void blanks(int count) { bytes.append(static_cast<std::size_t>(count), ' '); }
    } out;
    const int column = layOut(Line, column_, text, ending, out);
    write(out.bytes);
    column_ = column;
}

void Printer::open() {
    if (destination_.path) {
        const OpenMode appended{.access = OpenMode::Access::Write, .create = true, .append = true};
        if (const int error = host_.open(*destination_.path, appended, stream_)) fail(error);
        return;
    }
    if (destination_.command.empty()) throw DosError(ErrorNumber::DeviceTimeout);
    const std::optional<std::string> program =
        findHostProgram(destination_.command.front(), searchPath_);
    if (!program) throw DosError(ErrorNumber::DeviceTimeout);
    UniqueFd readEnd;
    UniqueFd writeEnd;
    if (const int error = host_.openPipe(readEnd, writeEnd)) fail(error);
    try {
        // The command's own chatter ("request id is ...") must not land on
        // the screen, nor its complaints: those are told at the end.
        OutputCapture said(KeptWords);
        std::optional<ChildProcess> process;
        if (host_.spawn(*program, destination_.command,
                        ChildProcess::Options{.standardInput = readEnd.get(),
                                              .silenceOutput = true,
                                              .standardError = said.writeEnd()},
                        process) != 0)
            throw DosError(ErrorNumber::DeviceTimeout);
        said.closeWriteEnd();
        command_.emplace(*this, std::move(*process), std::move(said));
    } catch (const std::system_error&) {
        throw DosError(ErrorNumber::DeviceTimeout);
    }
    stream_ = std::move(writeEnd);
    // A command that went away or ended badly took nothing: this run gets the job from its start.
    send(untakenJob_);
}

void Printer::write(const Text& bytes) {
    if (!stream_) open();
    if (const int injected = faults_.check(HostOperation::PrinterWrite)) fail(injected);
    const std::string data = destination_.toUtf8 ? toUtf8(bytes) : bytes;
    send(data);
    if (command_) untakenJob_ += data;
}

void Printer::send(const std::string& data) {
    std::size_t done = 0;
    for (;;) {
        std::size_t taken = 0;
        const int error = host_.writeStream(stream_.get(), std::string_view(data).substr(done), taken);
        done += taken;
        if (error == 0) return;
        if (error != EAGAIN && error != EWOULDBLOCK) fail(error);
        awaitRoom();
    }
}

void Printer::awaitRoom() {
    struct Awaiting {
        bool& flag;
        explicit Awaiting(bool& f) : flag(f) { flag = true; }
        ~Awaiting() { flag = false; }
        Awaiting(const Awaiting&) = delete;
        Awaiting& operator=(const Awaiting&) = delete;
    } awaiting(awaitingRoom_);
    const auto deadline = std::chrono::steady_clock::now() + PrinterTimeout;
    for (;;) {
        bool ready = false;
        if (const int error = host_.awaitRoom(stream_.get(), WaitSlice, ready)) fail(error);
        if (ready) return;
        // A command that fills its standard error stops reading.
        if (command_) command_->said.collect();
        if (whileWaiting_) whileWaiting_();
        if (std::chrono::steady_clock::now() >= deadline) fail(ETIMEDOUT);
    }
}

void Printer::fail(int errnoValue) {
    const ErrorNumber number = dosErrorNumber(errnoValue, HostActivity::Printer);
    // Not ready is passing; after a fault the stream is given up so that the
    // retry opens it afresh.
    if (number != ErrorNumber::DeviceTimeout) abandonStream();
    throw DosError(number);
}

void Printer::abandonStream() {
    stream_.reset();
    command_.reset();
}

void Printer::endJob() {
    // A job that an earlier run of the command refused goes whole to a new run.
    if (!stream_ && !untakenJob_.empty()) open();
    // The job is taken off the printer first: a break while it is waited for
    // finds no job left, and the command is ended as the wait unwinds.
    std::string job = std::exchange(untakenJob_, {});
    UniqueFd stream = std::move(stream_);
    std::optional<Run> run = std::exchange(command_, std::nullopt);
    const int closeError = stream.close();
    if (run) {
        // A command that has not taken what it was given cannot finish the
        // job: it is not waited for, and is ended as the run goes. A command
        // ended by us may have printed part of the job, so the job is not
        // sent again.
        if (awaitingRoom_) throw DosError(ErrorNumber::DeviceTimeout);
        const std::optional<int> status = awaitEnd(*run, PrinterTimeout, true);
        if (!status) throw DosError(ErrorNumber::DeviceTimeout);
        if (!exitedSuccessfully(*status)) {
            // The command refused the job: the retry hands it to a new run.
            untakenJob_ = std::move(job);
            throw DosError(ErrorNumber::DeviceFault);
        }
    }
    if (closeError != 0) throw DosError(ErrorNumber::DeviceIoError);
}

void Printer::leave() {
    untakenJob_.clear();
    UniqueFd stream = std::move(stream_);
    std::optional<Run> run = std::exchange(command_, std::nullopt);
    stream.close();
    // One that accepts nothing cannot finish: it is ended at once, as the run goes.
    if (run && !awaitingRoom_) awaitEnd(*run, LeavingGrace, false);
}

std::optional<int> Printer::awaitEnd(Run& run, std::chrono::milliseconds within, bool listening) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        run.said.collect();
        if (const std::optional<int> status = run.process.tryWait()) return status;
        if (std::chrono::steady_clock::now() >= deadline) {
            run.process.end();
            return std::nullopt;
        }
        std::this_thread::sleep_for(WaitSlice);
        if (listening && whileWaiting_) whileWaiting_();
    }
}

void Printer::tellWords(const OutputCapture& said) {
    if (!tellAtEnd_) return;
    std::string lines = linesSaying(destination_.command.front(), said.text(), said.cut());
    if (lines.empty() || !told_.insert(lines).second) return;
    tellAtEnd_(lines);
}

}  // namespace dos
