// make_qlb: writes a Quick Library holding the given symbol names.
//   make_qlb FILE [--code NAME...] [--data NAME...]
// A name may hold \xHH for any byte (\x1B for ESC).
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "tests/support/QlbBuilder.h"
#include "tools/ToolUsage.h"

namespace {

constexpr const char* Usage =
    "usage: make_qlb FILE [--code NAME...] [--data NAME...]\n"
    "Writes the Quick Library FILE holding the code and data symbols named.\n"
    "A name may hold \\xHH for any byte (\\x1B for ESC).\n";

std::string unescaped(const char* argument) {
    std::string name;
    for (const char* at = argument; *at != '\0'; ++at) {
        // Needs two characters after the \x; a shorter tail such as "\x1" is kept as it is
        // written.
        if (at[0] == '\\' && at[1] == 'x' && std::strlen(at) >= 4) {
            // Only two characters are converted, so "\x1B5" gives the byte 0x1B and then the
            // character 5.
            name += static_cast<char>(std::stoi(std::string(at + 2, 2), nullptr, 16));
            // Three here and one from the loop's own step pass the four characters of the escape.
            at += 3;
        } else {
            name += *at;
        }
    }
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested before argv[1] is looked at, and past this point argv[1] is the file to
    // write.
    if (const auto status = tools::usageEnd(argc, argv, Usage, argc >= 2 && !tools::isOption(argv[1])))
        return *status;
    std::vector<std::string> code;
    std::vector<std::string> data;
    // Names go to the table last chosen, code until an option says otherwise. Options may recur in
    // any order: "a --data b --code c" puts a and c in code, b in data.
    std::vector<std::string>* table = &code;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--code") == 0) {
            table = &code;
        } else if (std::strcmp(argv[i], "--data") == 0) {
            table = &data;
        } else {
            table->push_back(unescaped(argv[i]));
        }
    }
    try {
        tarsen::fixtures::writeFile(argv[1], tarsen::fixtures::buildQlb(
                                                tarsen::fixtures::symbols(code),
                                                tarsen::fixtures::symbols(data)));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "make_qlb: %s\n", failure.what());
        return 1;
    }
    return 0;
}
