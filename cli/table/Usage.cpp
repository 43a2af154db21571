#include "cli/table/Usage.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/table/CommandTable.h"

namespace tarsen::cli {

namespace {

// "tarsen" and each way to call it, one a line, after "Usage: " or "usage: ".
std::string ways(std::string_view usage) {
    std::string text = std::string(usage) + "tarsen                                 the full-screen program\n";
    const std::string indent(usage.size(), ' ');
    for (const Command& command : Commands)
        text += indent + "tarsen " + std::string(command.name) + " " + synopsis(command) + "\n";
    return text + indent + "tarsen -h | --help | --version\n";
}

// "  LEFT" and lines beside it from column on; a LEFT too long for the
// column has them from the next line.
void addBeside(std::string& text, const std::string& left, std::string_view lines, std::size_t column) {
    text += "  " + left;
    if (left.size() + 2 < column)
        text.append(column - left.size() - 2, ' ');
    else
        text += "\n" + std::string(column, ' ');
    for (std::size_t end; (end = lines.find('\n')) != std::string_view::npos; lines.remove_prefix(end + 1)) {
        text += lines.substr(0, end);
        text += "\n" + std::string(column, ' ');
    }
    text += lines;
    text += '\n';
}

constexpr std::size_t CommandHelpColumn = 25;
constexpr std::size_t FlagHelpColumn = 13;

}  // namespace

std::string shortUsage() { return ways("usage: ") + "See tarsen --help for more.\n"; }

std::string fullHelp() {
    std::string text = ways("Usage: ") +
        "\n"
        "TARSEN looks inside Quick Libraries (.QLB). With no argument it is a\n"
        "full-screen program for an 80x25 terminal: it lists the code and data\n"
        "symbols of a library and the libraries of a directory, on the screen, the\n"
        "printer or into a file, and keeps its defaults in TARSEN.DEF.\n"
        "\n"
        "Commands for scripts (host paths; they never start the full screen):\n";
    for (const Command& command : Commands)
        addBeside(text, std::string(command.name) + " " + operandSynopsis(command), command.help, CommandHelpColumn);
    text += "Options:\n";
    // Each flag once, where a command first has it.
    std::vector<const Flag*> flags;
    for (const Command& command : Commands)
        for (const Flag* flag : command.flags)
            if (std::find(flags.begin(), flags.end(), flag) == flags.end()) flags.push_back(flag);
    for (const Flag* flag : flags)
        addBeside(text, std::string(flag->name) + (flag->value ? " " + std::string(flag->value->name) : ""), flag->help,
                  FlagHelpColumn);
    return text +
        "  -h, --help this text       --version  the version\n"
        "Archives (ZIP, LZH, 7z, CAB, RAR, tar, cpio, ISO, xar, WARC, ar) are read as\n"
        "the libraries in them, nested ones to 8 deep, unpacking nothing to disk: a\n"
        "member's path is ARCHIVE:MEMBER (OUTER.ZIP:INNER.ZIP:LIBS/A.QLB), shown and\n"
        "typed so. Named, a file is an archive by its content; in a walk, by its name\n"
        "(.zip .lzh .lha .7z .cab .rar .tar .cpio .iso .xar .warc .ar .deb .tar.gz\n"
        ".tar.bz2 .tar.xz .tar.lzma .tar.lz .tar.zst .tar.Z .tar.lz4 .tgz .taz .tbz\n"
        ".tbz2 .tb2 .txz .tlz .tzst .cpio.gz .cpio.bz2 .cpio.xz .cpio.lzma .cpio.lz\n"
        ".cpio.zst .cpio.Z .cpio.lz4 .warc.gz), and a .exe that is no library when a ZIP\n"
        "or LHA archive follows its program. Members larger than 64 MiB or encrypted are\n"
        "not read.\n"
        "MEMBER may be typed in any letter case, with or without ./ before it, and may\n"
        "name a folder of the archive: the libraries below it.\n"
        "Names are read whole, up to 4096 bytes (the full-screen listing shows one of\n"
        "40 bytes or more as a blank line), and shown as the screen's glyphs in a UTF-8\n"
        "locale, else as ASCII with \\xHH for every other byte.\n"
        "\n"
        "The full-screen program needs in the current directory TARSEN.DEF (five lines\n"
        "of defaults) and the six screen images cs.ovl, hdr2.ovl, main.ovl, list.ovl,\n"
        "DEFSET.OVL and soreg.ovl: `tarsen init` makes them.\n"
        "Keys on the main menu: 1 defaults, 2 the libraries of a directory, 3 the\n"
        "symbols of a library, 4 a shell, H help, 0 leave. Ctrl+C leaves from anywhere\n"
        "(after \"*Break*\" and a key).\n"
        "\n"
        "Environment:\n"
        "  TARSEN_DRIVES   drive letters and their directories, as C=/srv/dos/c;D=/mnt\n"
        "                  (unset: drive C: is /)\n"
        "  TARSEN_PRINTER  where printing goes: a file or device, or |COMMAND\n"
        "                  (unset: |lp when lp is on the PATH)\n"
        "  COMSPEC, SHELL  the shell of the drop to the command interpreter (key 4)\n"
        "  LANG, LC_ALL    a UTF-8 locale shows the glyphs in UTF-8, else plain ASCII\n"
        "\n"
        "Exit status:\n"
        "  full screen  0 every orderly end (key 0, a library not found, a file that\n"
        "               is not a Quick Library); 130 after Ctrl+C; 129 when the\n"
        "               terminal goes away; 2 no terminal, TARSEN_DRIVES holds no\n"
        "               drive with the current directory, or the current directory\n"
        "               cannot be read or holds none of TARSEN.DEF and the screen\n"
        "               images; 70 an internal error\n"
        "  commands     0 done; 1 find found nothing, diff a difference, check\n"
        "               damage, need a name not found; 2 something named could not be\n"
        "               read, was not a valid Quick Library or could not be made, a\n"
        "               library listed was damaged, the output could not be written,\n"
        "               or the command line was wrong\n";
}

}  // namespace tarsen::cli
