// The usage and --help made from the command table: every command and flag
// in its place, and every line within the 80 columns of a terminal.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/commands/Commands.h"
#include "cli/table/CommandTable.h"
#include "cli/table/Usage.h"

namespace tarsen::cli {
namespace {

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
    constexpr Operand Operands[] = {{"ONE", Count::One, Operand::Kind::Word, "one"},
                                    {"MAYBE", Count::Optional, Operand::Kind::Word, "maybe"},
                                    {"SOME", Count::OneOrMore, Operand::Kind::Word, "some"},
                                    {"ANY", Count::Any, Operand::Kind::Word, "any"}};
    const Command command{"x", "", Flags, Operands, ""};
    EXPECT_EQ(synopsis(command), "[--json] ONE [MAYBE] SOME... [ANY...]");
    EXPECT_EQ(operandSynopsis(command), "ONE [MAYBE] SOME... [ANY...]");
}

TEST(CommandTable, AnOptionWithAValueIsShownWithItAsOftenAsWanted) {
    constexpr const Flag* Flags[] = {&JsonFlag, &InFlag};
    constexpr Operand Operands[] = {{"SOURCE", Operand::Count::OneOrMore, Operand::Kind::Source, "source"}};
    const Command command{"x", "", Flags, Operands, ""};
    EXPECT_EQ(synopsis(command), "[--json] [--in PATH]... SOURCE...");
    EXPECT_NE(fullHelp().find("\n  --in PATH  "), std::string::npos);
}

}  // namespace
}  // namespace tarsen::cli
