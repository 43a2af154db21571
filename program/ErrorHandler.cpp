#include "program/ErrorHandler.h"

#include <algorithm>
#include <array>

namespace tarsen {

namespace {
struct Message {
    int number;
    std::string_view text;
};

// In ascending order of number.
constexpr std::array<Message, 43> Messages{{
    {2, "(2) Syntax Error"},
    {3, "(3) RETURN without GOSUB"},
    {4, "(4) Out of DATA"},
    {5, "(5) Illegal Function Call"},
    {6, "(6) Overflow"},
    {7, "(7) Out of Memory"},
    {9, "(9) Script Out of Range"},
    {10, "(10) Duplicate Definition"},
    {11, "(11) Division by Zero"},
    {13, "(13) Type Mismatch"},
    {14, "(14) Out of String Space"},
    {16, "(16) String Formula too Complex"},
    {19, "(19) No RESUME"},
    {20, "(20) RESUME Without Error"},
    {24, "(24) Device Timeout"},
    {25, "(25) Device Fault"},
    {27, "(27) Printer out of Paper"},
    {39, "(39) CASE ELSE expected"},
    {40, "(40) Variable Required"},
    {50, "(50) Field Overflow"},
    {51, "(51) Internal Error"},
    {52, "(52) Bad File Name or Number"},
    {53, "(53) File Not Found"},
    {54, "(54) Bad File Mode"},
    {55, "(55) File Already Open"},
    {56, "(56) FIELD Statement Active"},
    {57, "(57) Device I/O Error"},
    {58, "(58) File Already Exists"},
    {59, "(59) Bad Record Length"},
    {61, "(61) Disk Full"},
    {62, "(62) Input Past End of File"},
    {63, "(63) Bad Record Number"},
    {64, "(64) Bad File Name"},
    {67, "(67) Too Many Files"},
    {68, "(68) Device Unavailable"},
    {69, "(69) Communications-Buffer Overflow"},
    {70, "(70) Access Denied"},
    {71, "(71) Disk Not Ready"},
    {72, "(72) Disk Media Error"},
    {73, "(73) Advanced Feature Unavailable"},
    {74, "(74) Rename Across Disks"},
    {75, "(75) Path/File Access Error"},
    {76, "(76) Path Not Found"},
}};
}  // namespace

std::string_view errorMessage(int number) {
    const auto found = std::lower_bound(Messages.begin(), Messages.end(), number,
                                        [](const Message& m, int n) { return m.number < n; });
    if (found == Messages.end() || found->number != number) return "Error Unknown";
    return found->text;
}

void ErrorHandler::report(int number) {
    // Always on the screen, at the cursor, in the colours in force.
    console_.PrintText(dos::Text(errorMessage(number)), dos::Ending::Newline);
    console_.PrintText("Press ENTER to continue", dos::Ending::Newline);
    console_.WaitForKey();
}

}  // namespace tarsen
