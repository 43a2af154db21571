#pragma once
// What the command line gave a command: which of its flags, the values of
// each of its options with one, and the words of each of its operands. The
// parser fills it in; the command reads it.

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report/ShownText.h"
#include "cli/table/CommandTable.h"

namespace tarsen::cli {

class Request {
public:
    // Nothing given yet: each flag of the command off, each option's values
    // and each operand empty.
    Request(const Command& command, Encoding encoding) : encoding_(encoding) {
        for (const Flag* flag : command.flags) {
            if (flag->value)
                values_[flag->name];
            else
                flags_[flag->name] = false;
        }
        for (const Operand* operand : command.operands) operands_[operand];
    }

    // The places the parser fills in.
    bool& flag(const Flag& flag) { return flags_.at(flag.name); }
    std::vector<std::string>& values(const Flag& option) { return values_.at(option.name); }
    std::vector<std::string>& given(const Operand& operand) { return operands_.at(&operand); }

    bool has(const Flag& flag) const {
        const auto found = flags_.find(flag.name);
        return found != flags_.end() && found->second;
    }
    // The values given with an option of the command, in order.
    const std::vector<std::string>& valuesOf(const Flag& option) const { return values_.at(option.name); }
    // The words given for an operand of the command, in order. Another
    // command's operand is a mistake in the program (the table's test runs
    // every command to find one).
    const std::vector<std::string>& words(const Operand& operand) const {
        const auto found = operands_.find(&operand);
        if (found == operands_.end())
            throw std::logic_error("the command has no operand " + std::string(operand.name));
        return found->second;
    }
    // How the words were typed: in the user's locale.
    Encoding encoding() const { return encoding_; }

private:
    std::map<std::string_view, bool> flags_;
    std::map<std::string_view, std::vector<std::string>> values_;
    std::map<const Operand*, std::vector<std::string>> operands_;
    Encoding encoding_;
};

}  // namespace tarsen::cli
