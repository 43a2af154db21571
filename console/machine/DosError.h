#pragma once
// The two ways a console operation leaves its caller other than by returning:
// a failure with its DOS error number, and the end of the program.

#include <stdexcept>
#include <string>

namespace dos {

// A failed operation, identified by its DOS error number (53 File Not Found, ...).
class DosError : public std::runtime_error {
public:
    explicit DosError(int number)
        : std::runtime_error("DOS error " + std::to_string(number)), number_(number) {}
    int number() const { return number_; }

private:
    int number_;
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
