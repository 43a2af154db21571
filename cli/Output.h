#pragma once
// Where a command's results and complaints go: lines to standard output,
// gathered into large writes; errors as "tarsen: PATH: SENTENCE" to standard
// error, in their place among the lines.

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/ShownText.h"

namespace tarsen::cli {

class Output {
public:
    Output(std::FILE* out, std::FILE* err, Encoding encoding) : out_(out), err_(err), encoding_(encoding) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { flush(); }

    Encoding encoding() const { return encoding_; }

    // The line being made; endLine() sends it on.
    std::string& line() { return line_; }
    void endLine() {
        line_ += '\n';
        pending_ += line_;
        line_.clear();
        if (pending_.size() >= FlushSize) flush();
    }

    // "tarsen: PATH: SENTENCE", the path shown as the output shows paths.
    void error(std::string_view path, std::string_view sentence);
    // "tarsen: SENTENCE".
    void error(std::string_view sentence);

    // Sends what is gathered; false once standard output has failed.
    bool flush();
    // The host's sentence for that failure.
    const char* failure() const;

private:
    static constexpr std::size_t FlushSize = 1 << 18;

    std::FILE* out_;
    std::FILE* err_;
    Encoding encoding_;
    std::string line_;
    std::string pending_;
    int failedErrno_ = 0;
};

}  // namespace tarsen::cli
