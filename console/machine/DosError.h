#pragma once
// The DOS error numbers and their messages, and the two ways a console
// operation leaves its caller other than by returning: a failure with its DOS
// error number, and the end of the program.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dos {

// Every DOS error number that has a message, in ascending order: the name the
// code calls it by, the number, and the message that follows "(number) ". The
// enumeration and the message table below are both made from this one list.
#define TARSEN_DOS_ERRORS(X)                                              \
    X(SyntaxError, 2, "Syntax Error")                                     \
    X(ReturnWithoutGosub, 3, "RETURN without GOSUB")                      \
    X(OutOfData, 4, "Out of DATA")                                        \
    X(IllegalFunctionCall, 5, "Illegal Function Call")                    \
    X(Overflow, 6, "Overflow")                                            \
    X(OutOfMemory, 7, "Out of Memory")                                    \
    X(ScriptOutOfRange, 9, "Script Out of Range")                         \
    X(DuplicateDefinition, 10, "Duplicate Definition")                    \
    X(DivisionByZero, 11, "Division by Zero")                             \
    X(TypeMismatch, 13, "Type Mismatch")                                  \
    X(OutOfStringSpace, 14, "Out of String Space")                        \
    X(StringFormulaTooComplex, 16, "String Formula too Complex")          \
    X(NoResume, 19, "No RESUME")                                          \
    X(ResumeWithoutError, 20, "RESUME Without Error")                     \
    X(DeviceTimeout, 24, "Device Timeout")                                \
    X(DeviceFault, 25, "Device Fault")                                    \
    X(PrinterOutOfPaper, 27, "Printer out of Paper")                      \
    X(CaseElseExpected, 39, "CASE ELSE expected")                         \
    X(VariableRequired, 40, "Variable Required")                          \
    X(FieldOverflow, 50, "Field Overflow")                                \
    X(InternalError, 51, "Internal Error")                                \
    X(BadFileNameOrNumber, 52, "Bad File Name or Number")                 \
    X(FileNotFound, 53, "File Not Found")                                 \
    X(BadFileMode, 54, "Bad File Mode")                                   \
    X(FileAlreadyOpen, 55, "File Already Open")                           \
    X(FieldStatementActive, 56, "FIELD Statement Active")                 \
    X(DeviceIoError, 57, "Device I/O Error")                              \
    X(FileAlreadyExists, 58, "File Already Exists")                       \
    X(BadRecordLength, 59, "Bad Record Length")                           \
    X(DiskFull, 61, "Disk Full")                                          \
    X(InputPastEndOfFile, 62, "Input Past End of File")                   \
    X(BadRecordNumber, 63, "Bad Record Number")                           \
    X(BadFileName, 64, "Bad File Name")                                   \
    X(TooManyFiles, 67, "Too Many Files")                                 \
    X(DeviceUnavailable, 68, "Device Unavailable")                        \
    X(CommunicationsBufferOverflow, 69, "Communications-Buffer Overflow") \
    X(AccessDenied, 70, "Access Denied")                                  \
    X(DiskNotReady, 71, "Disk Not Ready")                                 \
    X(DiskMediaError, 72, "Disk Media Error")                             \
    X(AdvancedFeatureUnavailable, 73, "Advanced Feature Unavailable")     \
    X(RenameAcrossDisks, 74, "Rename Across Disks")                       \
    X(PathFileAccessError, 75, "Path/File Access Error")                  \
    X(PathNotFound, 76, "Path Not Found")

// The DOS error numbers, named after their messages: BadFileName is
// "(64) Bad File Name". A number without a name is still an error number
// (ErrorNumber{8}); the error handler reports it as "Error Unknown".
enum class ErrorNumber : int {
#define TARSEN_DOS_ERROR_NAME(name, number, message) name = number,
    TARSEN_DOS_ERRORS(TARSEN_DOS_ERROR_NAME)
#undef TARSEN_DOS_ERROR_NAME
};

struct ErrorMessage {
    ErrorNumber number;
    std::string_view text;  // "(64) Bad File Name"
};

// The message of each named number, in ascending order of number.
inline constexpr std::array ErrorMessages{
#define TARSEN_DOS_ERROR_MESSAGE(name, number, message) ErrorMessage{ErrorNumber::name, "(" #number ") " message},
    TARSEN_DOS_ERRORS(TARSEN_DOS_ERROR_MESSAGE)
#undef TARSEN_DOS_ERROR_MESSAGE
};

#undef TARSEN_DOS_ERRORS

// A failed operation, identified by its DOS error number.
class DosError : public std::runtime_error {
public:
    explicit DosError(ErrorNumber errorNumber)
        : std::runtime_error("DOS error " + std::to_string(static_cast<int>(errorNumber))),
          errorNumber_(errorNumber) {}
    ErrorNumber errorNumber() const { return errorNumber_; }
    // The number as the user sees it: 64 in "(64) Bad File Name".
    int number() const { return static_cast<int>(errorNumber_); }

private:
    ErrorNumber errorNumber_;
};

// The program ends now with this exit status; thrown so that every resource
// on the way up is released in order.
class ProgramEnd {
public:
    explicit ProgramEnd(int status) : status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

}  // namespace dos
