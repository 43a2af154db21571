#include "program/ErrorHandler.h"

#include <algorithm>
#include <array>

namespace tarsen {

namespace {
struct Message {
    dos::ErrorNumber number;
    std::string_view text;
};

using enum dos::ErrorNumber;

// In ascending order of number.
constexpr std::array<Message, 43> Messages{{
    {SyntaxError, "(2) Syntax Error"},
    {ReturnWithoutGosub, "(3) RETURN without GOSUB"},
    {OutOfData, "(4) Out of DATA"},
    {IllegalFunctionCall, "(5) Illegal Function Call"},
    {Overflow, "(6) Overflow"},
    {OutOfMemory, "(7) Out of Memory"},
    {ScriptOutOfRange, "(9) Script Out of Range"},
    {DuplicateDefinition, "(10) Duplicate Definition"},
    {DivisionByZero, "(11) Division by Zero"},
    {TypeMismatch, "(13) Type Mismatch"},
    {OutOfStringSpace, "(14) Out of String Space"},
    {StringFormulaTooComplex, "(16) String Formula too Complex"},
    {NoResume, "(19) No RESUME"},
    {ResumeWithoutError, "(20) RESUME Without Error"},
    {DeviceTimeout, "(24) Device Timeout"},
    {DeviceFault, "(25) Device Fault"},
    {PrinterOutOfPaper, "(27) Printer out of Paper"},
    {CaseElseExpected, "(39) CASE ELSE expected"},
    {VariableRequired, "(40) Variable Required"},
    {FieldOverflow, "(50) Field Overflow"},
    {InternalError, "(51) Internal Error"},
    {BadFileNameOrNumber, "(52) Bad File Name or Number"},
    {FileNotFound, "(53) File Not Found"},
    {BadFileMode, "(54) Bad File Mode"},
    {FileAlreadyOpen, "(55) File Already Open"},
    {FieldStatementActive, "(56) FIELD Statement Active"},
    {DeviceIoError, "(57) Device I/O Error"},
    {FileAlreadyExists, "(58) File Already Exists"},
    {BadRecordLength, "(59) Bad Record Length"},
    {DiskFull, "(61) Disk Full"},
    {InputPastEndOfFile, "(62) Input Past End of File"},
    {BadRecordNumber, "(63) Bad Record Number"},
    {BadFileName, "(64) Bad File Name"},
    {TooManyFiles, "(67) Too Many Files"},
    {DeviceUnavailable, "(68) Device Unavailable"},
    {CommunicationsBufferOverflow, "(69) Communications-Buffer Overflow"},
    {AccessDenied, "(70) Access Denied"},
    {DiskNotReady, "(71) Disk Not Ready"},
    {DiskMediaError, "(72) Disk Media Error"},
    {AdvancedFeatureUnavailable, "(73) Advanced Feature Unavailable"},
    {RenameAcrossDisks, "(74) Rename Across Disks"},
    {PathFileAccessError, "(75) Path/File Access Error"},
    {PathNotFound, "(76) Path Not Found"},
}};
}  // namespace

std::string_view errorMessage(dos::ErrorNumber number) {
    const auto found = std::lower_bound(Messages.begin(), Messages.end(), number,
                                        [](const Message& m, dos::ErrorNumber n) { return m.number < n; });
    if (found == Messages.end() || found->number != number) return "Error Unknown";
    return found->text;
}

void ErrorHandler::report(dos::ErrorNumber number) {
    // Always on the screen, at the cursor, in the colours in force.
    console_.PrintText(dos::Text(errorMessage(number)), dos::Ending::Newline);
    console_.PrintText("Press ENTER to continue", dos::Ending::Newline);
    console_.WaitForKey();
}

}  // namespace tarsen
