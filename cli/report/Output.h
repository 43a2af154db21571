#pragma once
// Where a command's results and complaints go: lines to standard output,
// gathered into large writes; errors as "tarsen: PATH: SENTENCE" to standard
// error, in their place among the lines.

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/report/ShownText.h"

namespace tarsen::cli {

// Thrown once standard output has failed (a full disk, a reader gone with
// SIGPIPE ignored): what a command does from then on is lost, so it stops.
// The end of the command says so (flush() is false, failure() the sentence).
struct OutputFailed {};

class Output {
public:
    Output(std::FILE* out, std::FILE* err, Encoding encoding)
        : out_(out), err_(err), encoding_(encoding), buffer_(BufferSize) {}
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { flush(); }

    Encoding encoding() const { return encoding_; }

    // A line is written piece by piece, then ended.
    void add(std::string_view text) { commit(std::copy(text.begin(), text.end(), reserve(text.size()))); }
    void addName(std::string_view name) {
        commit(writeName(name, encoding_, reserve(roomForName(name.size()))));
    }
    void addPath(std::string_view path) {
        if (shownAsItIs(path)) return add(path);  // most paths: no copy made
        add(shownPath(path, encoding_));
    }
    void endLine() { add("\n"); }

    // Room for at least most bytes, written from the pointer returned; then
    // commit() with the end of what was written. The way a long listing
    // writes its lines: one check per line, not one per piece.
    char* reserve(std::size_t most) {
        if (most > buffer_.size() - used_) {
            if (!flush()) throw OutputFailed();
            if (most > buffer_.size()) buffer_.resize(most);
        }
        return buffer_.data() + used_;
    }
    void commit(const char* end) { used_ = static_cast<std::size_t>(end - buffer_.data()); }

    // "tarsen: PATH: SENTENCE", the path shown as the output shows paths.
    void error(std::string_view path, std::string_view sentence);
    // "tarsen: SENTENCE".
    void error(std::string_view sentence);

    // Sends what is gathered; false once standard output has failed.
    bool flush();
    // Sends the whole lines gathered, and keeps the line begun (JSON's,
    // before its comma): what is final reaches the reader. False once
    // standard output has failed.
    bool sendLines();
    // The host's sentence for that failure.
    std::string failure() const;

private:
    // Writes of 64 KiB: few calls, and a buffer that stays in the cache.
    static constexpr std::size_t BufferSize = 1 << 16;

    void send(std::string_view bytes);

    std::FILE* out_;
    std::FILE* err_;
    Encoding encoding_;
    std::vector<char> buffer_;  // BufferSize, or a longer line
    std::size_t used_ = 0;
    int failedError_ = 0;  // the host's error number of the first failed write
};

}  // namespace tarsen::cli
