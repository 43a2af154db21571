#include "console/interpreter/CommandInterpreter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "console/files/DosFileSystem.h"
#include "console/files/HostErrors.h"
#include "console/files/Printer.h"
#include "console/interpreter/DirLayout.h"
#include "console/interpreter/DropToShell.h"
#include "console/machine/ScreenSession.h"
#include "host/HostLocale.h"
#include "host/UniqueFd.h"

namespace dos {

namespace {
constexpr std::size_t LongestCommandLine = 124;
const Text InvalidDrive = "Invalid drive specification";

struct Redirection {
    Text target;
    bool append = false;
};

struct CommandLine {
    std::vector<Text> words;
    std::optional<Redirection> output;  // the last one given counts, as in DOS
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Words at blanks; ">" and ">>" take the name after them, anywhere in the
// line and with or without blanks between. Every other character, ";", "|",
// "$", "(" and "`" included, is just part of a word.
CommandLine parseCommandLine(const Text& line) {
    CommandLine parsed;
    std::size_t i = 0;
    while (i < line.size()) {
        if (isBlank(line[i])) {
            ++i;
        } else if (line[i] == '>') {
            Redirection redirection;
            ++i;
            if (i < line.size() && line[i] == '>') {
                redirection.append = true;
                ++i;
            }
            while (i < line.size() && isBlank(line[i])) ++i;
            while (i < line.size() && !isBlank(line[i]) && line[i] != '>') redirection.target += line[i++];
            parsed.output = redirection;
        } else {
            Text word;
            while (i < line.size() && !isBlank(line[i]) && line[i] != '>') word += line[i++];
            parsed.words.push_back(word);
        }
    }
    return parsed;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last part of a DOS path begins (after its drive and directories).
std::size_t lastPartStart(const Text& path) {
    const std::size_t found = path.find_last_of("\\/:");
    return found == Text::npos ? 0 : found + 1;
}

bool hasWildcards(const Text& text) { return text.find_first_of("*?") != Text::npos; }

Text padded(const Text& text, std::size_t width) {
    Text result = text;
    if (result.size() < width) result.append(width - result.size(), ' ');
    return result;
}

Text printfText(const char* format, auto... values) {
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, format, values...);
    return Text(buffer, static_cast<std::size_t>(length));
}

// "MYLIB    QLB     1234  3-07-26   9:05p": DOS 3.3's line for one entry.
Text entryLine(const DirectoryEntry& entry) {
    const std::tm time = localTime(entry.modified);
    const int hour = time.tm_hour % 12 == 0 ? 12 : time.tm_hour % 12;
    return padded(entry.base, dir::BaseColumns) + " " + padded(entry.extension, dir::ExtensionColumns) +
           (entry.directory ? Text(" <DIR>   ")
                            : printfText("%9llu", static_cast<unsigned long long>(entry.size))) +
           "  " + printfText("%2d-%02d-%02d", time.tm_mon + 1, time.tm_mday, time.tm_year % 100) +
           "  " + printfText("%2d:%02d%c", hour, time.tm_min, time.tm_hour < 12 ? 'a' : 'p');
}

// The directory a DIR pattern searches, in DOS names, for a listing whose
// search failed (a directory that does not exist, a bad name).
bool namesDrive(const Text& path) { return path.size() >= 2 && path[1] == ':'; }

char driveOf(DosFileSystem& files, const Text& path) {
    return namesDrive(path) ? static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])))
                            : files.currentDrive();
}

Text searchedDirectory(DosFileSystem& files, const Text& pattern) {
    const char drive = driveOf(files, pattern);
    Text typed = pattern.substr(namesDrive(pattern) ? 2 : 0);
    typed.resize(lastPartStart(typed));
    // Backslashes, a run of them as one, none at the end but the root's.
    Text directory;
    for (const char c : typed)
        if (!isSeparator(c))
            directory += c;
        else if (directory.empty() || directory.back() != '\\')
            directory += '\\';
    if (directory.size() > 1 && directory.back() == '\\') directory.pop_back();
    if (!directory.empty() && directory[0] == '\\')
        return capitals(Text(1, drive) + ":" + directory);
    Text base = files.currentDirectory(drive);
    if (directory.empty()) return base;
    if (base.back() != '\\') base += '\\';
    return capitals(base + directory);
}

// Where a command's output goes: the screen at the cursor, or the file or
// device named by a redirection.
class CommandOutput {
public:
    CommandOutput(const CommandInterpreter::Parts& parts, const std::optional<Redirection>& redirection)
        : parts_(parts) {
        if (!redirection) return;
        if (redirection->target.empty()) throw DosError(ErrorNumber::BadFileName);
        if (const std::optional<Device> device = DosFileSystem::deviceNamed(redirection->target)) {
            kind_ = *device == Device::Console ? Kind::Screen
                    : *device == Device::Printer ? Kind::Printer
                                                 : Kind::Null;
            return;
        }
        // Never through a link, never into a device or a pipe: DOS had none.
        file_ = parts.files.openRedirection(redirection->target, redirection->append);
        kind_ = Kind::File;
    }

    void line(const Text& text) {
        switch (kind_) {
        case Kind::Screen:
            parts_.session.print(text, Ending::Newline);
            break;
        case Kind::Printer:
            parts_.printer.print(text, Ending::Newline);
            break;
        case Kind::Null:
            break;
        case Kind::File:
            pending_ += text;
            pending_ += "\r\n";
            break;
        }
    }

    // Writes the file and closes it; its failure is the command's.
    void finish() {
        if (kind_ != Kind::File) return;
        HostCalls& host = parts_.files.host();
        if (const int error = host.writeAll(file_.get(), pending_)) throwHostError(error);
        if (const int error = host.close(file_)) throwHostError(error);
    }

private:
    enum class Kind { Screen, Printer, Null, File };
    const CommandInterpreter::Parts& parts_;
    Kind kind_ = Kind::Screen;
    UniqueFd file_;
    Text pending_;
};

// DIR [pattern]: the DOS 3.3 listing. A bare directory lists all of it, a
// name without an extension all its extensions.
void listDirectory(DosFileSystem& files, const std::vector<Text>& arguments, CommandOutput& out) {
    if (arguments.size() > 1) {
        out.line("Too many parameters");
        return;
    }
    Text pattern = arguments.empty() ? Text{} : arguments[0];
    if (pattern.empty() || isSeparator(pattern.back()) || pattern.back() == ':') {
        pattern += "*.*";
    } else if (!hasWildcards(pattern)) {
        std::optional<DirectoryEntry> named;
        try {
            named = files.find(pattern);
        } catch (const DosError&) {
            // The search below reports it.
        }
        if (named && named->directory)
            pattern += "\\*.*";
        else if (pattern.find('.', lastPartStart(pattern)) == Text::npos)
            pattern += ".*";
    }

    SearchResult result;
    try {
        result = files.search(pattern);
    } catch (const DosError& error) {
        if (error.errorNumber() == ErrorNumber::DeviceUnavailable) {
            out.line(InvalidDrive);
            return;
        }
        // A directory that is not there, a bad name: the listing holds nothing.
        result.drive = driveOf(files, pattern);
        result.directory = searchedDirectory(files, pattern);
    }

    const std::array<Text, dir::HeaderLines> header{
        "", " Volume in drive " + Text(1, result.drive) + " has no label", " Directory of  " + result.directory, ""};
    for (const Text& line : header) out.line(line);
    for (const DirectoryEntry& entry : result.entries) out.line(entryLine(entry));
    // Begins with blanks, as dir::NotAnEntry says.
    out.line(printfText("%9u File(s) %9lu bytes free", static_cast<unsigned>(result.entries.size()),
                       static_cast<unsigned long>(files.freeBytes(result.drive))));
}

// ERASE/DEL pattern: deletes the files it matches, and nothing else. A name
// that reaches a directory (or a link to one) is no file: it is never taken as
// the files inside, and nothing is asked, so no command can empty a directory
// that a file's name happens to lead to.
void erase(DosFileSystem& files, const std::vector<Text>& arguments, CommandOutput& out) {
    if (arguments.empty()) {
        out.line("Required parameter missing");
        return;
    }
    if (arguments.size() > 1) {
        out.line("Too many parameters");
        return;
    }
    try {
        // As with COMMAND.COM, a file that a channel still holds is deleted too.
        files.deleteMatching(arguments[0], [](const FileIdentity&) { return false; });
    } catch (const DosError& error) {
        switch (error.errorNumber()) {
        case ErrorNumber::FileNotFound:
        case ErrorNumber::BadFileName:
        case ErrorNumber::PathNotFound:
            out.line("File not found");
            break;
        case ErrorNumber::DeviceUnavailable:
            out.line(InvalidDrive);
            break;
        case ErrorNumber::AccessDenied:
        case ErrorNumber::PathFileAccessError:
            out.line("Access denied");
            break;
        default:
            throw;
        }
    }
}

// The commands the interpreter knows, by name.
struct Command {
    const char* name;
    void (*run)(DosFileSystem& files, const std::vector<Text>& arguments, CommandOutput& out);
};
constexpr std::array<Command, 3> Commands{{{"DIR", listDirectory}, {"ERASE", erase}, {"DEL", erase}}};
}  // namespace

CommandInterpreter::CommandInterpreter(const Parts& parts) : parts_(parts) {}

void CommandInterpreter::run(const Text& commandLine) {
    if (commandLine.size() > LongestCommandLine) throw DosError(ErrorNumber::IllegalFunctionCall);
    if (commandLine.empty())
        dropToShell(parts_.session, parts_.config, parts_.faults);
    else
        runLine(commandLine);
}

void CommandInterpreter::runLine(const Text& commandLine) {
    const CommandLine parsed = parseCommandLine(commandLine);
    if (parsed.words.empty()) return;
    const Text name = capitals(parsed.words.front());
    const auto command =
        std::find_if(Commands.begin(), Commands.end(), [&](const Command& known) { return name == known.name; });
    if (command == Commands.end()) {
        parts_.session.print("Bad command or file name", Ending::Newline);
        return;
    }
    CommandOutput out(parts_, parsed.output);
    command->run(parts_.files, std::vector<Text>(parsed.words.begin() + 1, parsed.words.end()), out);
    out.finish();
}

}  // namespace dos
