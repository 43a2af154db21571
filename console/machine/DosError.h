#pragma once
// The two ways a console operation leaves its caller other than by returning:
// a failure with its DOS error number, and the end of the program.

#include <stdexcept>
#include <string>

namespace dos {

// The DOS error numbers, named after their messages: BadFileName is
// "(64) Bad File Name". A number without a name is still an error number
// (ErrorNumber{8}); the error handler reports it as "Error Unknown".
enum class ErrorNumber : int {
    SyntaxError = 2,
    ReturnWithoutGosub = 3,
    OutOfData = 4,
    IllegalFunctionCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    ScriptOutOfRange = 9,
    DuplicateDefinition = 10,
    DivisionByZero = 11,
    TypeMismatch = 13,
    OutOfStringSpace = 14,
    StringFormulaTooComplex = 16,
    NoResume = 19,
    ResumeWithoutError = 20,
    DeviceTimeout = 24,
    DeviceFault = 25,
    PrinterOutOfPaper = 27,
    CaseElseExpected = 39,
    VariableRequired = 40,
    FieldOverflow = 50,
    InternalError = 51,
    BadFileNameOrNumber = 52,
    FileNotFound = 53,
    BadFileMode = 54,
    FileAlreadyOpen = 55,
    FieldStatementActive = 56,
    DeviceIoError = 57,
    FileAlreadyExists = 58,
    BadRecordLength = 59,
    DiskFull = 61,
    InputPastEndOfFile = 62,
    BadRecordNumber = 63,
    BadFileName = 64,
    TooManyFiles = 67,
    DeviceUnavailable = 68,
    CommunicationsBufferOverflow = 69,
    AccessDenied = 70,
    DiskNotReady = 71,
    DiskMediaError = 72,
    AdvancedFeatureUnavailable = 73,
    RenameAcrossDisks = 74,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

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
