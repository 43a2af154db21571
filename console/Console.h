#pragma once
// The DOS machine as TARSEN sees it: text screen, keyboard, clock, files,
// printer and command interpreter, under the names of the DOS operations.
// A failing operation throws DosError with its DOS error number; the break key
// ends the program by throwing ProgramEnd.
// The one entrance for the layers above, and a facade only: it holds the
// parts and hands each operation to one of them, and no part knows it. The
// parts are machine/ (the DOS machine's model and the screen session),
// terminal/, files/, interpreter/ and host/ (the host adapters). Only
// console/ touches the host.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "console/files/FileMode.h"
#include "console/files/ScratchFileLock.h"
#include "console/interpreter/DirLayout.h"
#include "console/machine/Backend.h"
#include "console/machine/DosError.h"
#include "console/machine/Screen.h"
#include "console/machine/ScreenSession.h"
#include "console/machine/Text.h"
#include "host/HostConfig.h"

namespace dos {

class FaultPlan;
class DosFileSystem;
class Printer;
class Channels;
class CommandInterpreter;

class Console {
public:
    Console(Backend& backend, const HostConfig& config);
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Screen and keyboard.
    void ClearScreen();
    void Locate(int row, int column);
    void SetColour(int foreground, int background, int border);
    void SelectTextScreen();
    void ShowScreenImage(const Text& fileName);
    Key PollKey();
    void WaitForKey();
    void PrintText(const Text& text, Ending ending);
    Text ReadLine(const Text& prompt, bool stay);
    Text ReadItem(const Text& prompt);
    Text CurrentDate();
    Text CurrentTime();

    // Printer and command interpreter.
    void PrintToPrinter(const Text& text, Ending ending);
    void RunCommand(const Text& command);

    // Files.
    Text FirstMatchingFile(const Text& pattern);
    void ListMatchingFiles(const Text& pattern);
    void DeleteFile(const Text& pattern);
    void CloseAllFiles();
    void OpenFile(const Text& name, int channel, FileMode mode);
    void CloseFile(int channel);
    Text ReadFileLine(int channel);
    void WriteFileText(int channel, const Text& text, Ending ending);
    void SetFileWidth(int channel, int width);
    // position: 1-based, or none for the current position.
    Text ReadRecordAt(int channel, std::optional<std::int32_t> position, int length);
    Text ReadBytes(int channel, int count);
    // SeekFile and ReadBytes in one, into the caller's buffer: for reading a
    // binary file in large pieces. Returns how many bytes there were.
    std::size_t ReadBytesAt(int channel, std::int32_t position, std::span<char> into);
    std::int32_t FilePosition(int channel);
    void SeekFile(int channel, std::int32_t position);
    bool AtEndOfFile(int channel);
    // The advisory lock on a scratch file that the command interpreter is to
    // write and the caller erases before letting the lock go. Waits while
    // another program holds it; the break key works meanwhile. A name that a
    // redirection may not write fails as it would (PathFileAccessError).
    ScratchFileLock LockScratchFile(const Text& name);

    // The parts, for what a layer above reaches directly (a listing's line
    // writer) and for tests.
    Screen& screen() { return session_.screen(); }
    Backend& backend() { return session_.backend(); }
    const HostConfig& config() const { return config_; }
    FaultPlan& faults() { return *faults_; }
    DosFileSystem& fileSystem() { return *fileSystem_; }
    Printer& printer() { return *printer_; }
    Channels& channels() { return *channels_; }

    // Shows the screen now if anything changed since it was last shown.
    void present() { session_.present(); }

private:
    // The break ends the print job at once and closes the files.
    void leaveAtBreak();

    HostConfig config_;
    std::unique_ptr<FaultPlan> faults_;
    ScreenSession session_;
    std::unique_ptr<DosFileSystem> fileSystem_;
    std::unique_ptr<Printer> printer_;
    std::unique_ptr<Channels> channels_;
    std::unique_ptr<CommandInterpreter> interpreter_;
};

// Whether the host's current directory holds an entry that one of the DOS
// names reaches, matched as the file operations match them (letter case
// ignored). Asked before any console exists, so that a program may refuse to
// start without touching the terminal; a directory that cannot be looked into
// counts as holding them. A drive map that cannot serve: ConfigurationError.
bool currentDirectoryHoldsAnyOf(const HostConfig& config, std::span<const Text> names);

}  // namespace dos
