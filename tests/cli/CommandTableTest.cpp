// The usage and --help made from the command table: every command and flag
// in its place, and every line within the 80 columns of a terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/commands/Commands.h"
#include "cli/report/Output.h"
#include "cli/table/CommandTable.h"
#include "cli/table/Request.h"
#include "cli/table/Usage.h"
#include "tests/support/HostFiles.h"

namespace tarsen::cli {
namespace {

// Matches a whole line, never part of one. The first line has no newline before it, so it needs
// the starts_with test; a last line without its closing newline does not count.
bool hasLine(const std::string& text, const std::string& line) {
    return text.starts_with(line + "\n") || text.find("\n" + line + "\n") != std::string::npos;
}

TEST(CommandTable, EveryCommandHasItsUsageLineAndItsHelp) {
    const std::string usage = shortUsage(), help = fullHelp();
    for (const Command& command : Commands) {
        const std::string way = "tarsen " + std::string(command.name) + " " + synopsis(command);
        EXPECT_TRUE(hasLine(usage, "       " + way)) << way;
        EXPECT_TRUE(hasLine(help, "       " + way)) << way;
        // Its row: the name and operands, its help beside them or below.
        const std::string row = "  " + std::string(command.name) + " " + operandSynopsis(command);
        const std::string firstHelpLine(command.help.substr(0, command.help.find('\n')));
        EXPECT_TRUE(help.find(row + " ") != std::string::npos || hasLine(help, row)) << row;
        EXPECT_NE(help.find(firstHelpLine + "\n"), std::string::npos) << row;
        for (const Flag* flag : command.flags)
            EXPECT_NE(help.find("\n  " + std::string(flag->name) + " "), std::string::npos) << flag->name;
        EXPECT_TRUE(commandNamed(command.name) == &command) << command.name;
        EXPECT_NO_THROW(runOf(command)) << command.name;
    }
    EXPECT_EQ(commandNamed("symbol"), nullptr);
    EXPECT_THROW(runOf(Command{"symbol", "", {}, {}, ""}), std::logic_error);
    for (const std::string& text : {usage, help}) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST(CommandTable, ASynopsisShowsHowManyWordsEachOperandTakes) {
    constexpr const Flag* Flags[] = {&JsonFlag};
    using Count = Operand::Count;
    static constexpr Operand One{"ONE", Count::One, Operand::Kind::Word, "one"};
    static constexpr Operand Maybe{"MAYBE", Count::Optional, Operand::Kind::Word, "maybe"};
    static constexpr Operand Some{"SOME", Count::OneOrMore, Operand::Kind::Word, "some"};
    static constexpr Operand Any{"ANY", Count::Any, Operand::Kind::Word, "any"};
    constexpr const Operand* Operands[] = {&One, &Maybe, &Some, &Any};
    const Command command{"x", "", Flags, Operands, ""};
    EXPECT_EQ(synopsis(command), "[--json] ONE [MAYBE] SOME... [ANY...]");
    EXPECT_EQ(operandSynopsis(command), "ONE [MAYBE] SOME... [ANY...]");
}

TEST(CommandTable, AnOptionWithAValueIsShownWithItAsOftenAsWanted) {
    constexpr const Flag* Flags[] = {&JsonFlag, &InFlag};
    static constexpr Operand Source{"SOURCE", Operand::Count::OneOrMore, Operand::Kind::Source, "source"};
    constexpr const Operand* Operands[] = {&Source};
    const Command command{"x", "", Flags, Operands, ""};
    EXPECT_EQ(synopsis(command), "[--json] [--in PATH]... SOURCE...");
    EXPECT_NE(fullHelp().find("\n  --in PATH  "), std::string::npos);
}

// Each command reads its operands by the objects of its own row: run with a
// word for each (paths that lead nowhere, a directory to make for init), it
// names none that is not.
TEST(CommandTable, EveryCommandReadsTheOperandsOfItsRow) {
    dos::test_support::TemporaryDirectory directory;
    for (const Command& command : Commands) {
        Request request(command, Encoding::Ascii);
        for (const Operand* operand : command.operands)
            request.given(*operand) = {(directory / (std::string(command.name) + "-" + std::string(operand->name)))};
        std::FILE* const out = std::tmpfile();
        std::FILE* const err = std::tmpfile();
        ASSERT_TRUE(out != nullptr && err != nullptr);
        {
            Output output(out, err, Encoding::Ascii);
            const auto reporter = textReporter(output);
            EXPECT_NO_THROW(runOf(command)(request, *reporter)) << command.name;
        }
        std::fclose(out);
        std::fclose(err);
    }
    const Command symbols = *commandNamed("symbols");
    EXPECT_THROW(Request(symbols, Encoding::Ascii).words(FindName), std::logic_error);
}

}  // namespace
}  // namespace tarsen::cli
