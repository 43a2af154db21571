#pragma once
// What a child writes to one of its output streams, kept for a message of
// ours later: a pipe whose write end the child gets as that stream. Only the
// first bytes are kept; what comes after them is read and dropped, so that a
// child never blocks on a full pipe while it is read.

#include <cstddef>
#include <string>

#include "host/UniqueFd.h"

namespace dos {

class OutputCapture {
public:
    // Throws std::system_error when the pipe cannot be made.
    explicit OutputCapture(std::size_t limit);

    // The descriptor the child is to write to; closed here once the child
    // has its copy.
    int writeEnd() const { return writeEnd_.get(); }
    void closeWriteEnd() { writeEnd_.reset(); }

    // Takes in what the pipe holds now; never waits.
    void collect();

    const std::string& text() const { return text_; }
    // More came than was kept.
    bool cut() const { return cut_; }

private:
    std::size_t limit_;
    UniqueFd readEnd_;
    UniqueFd writeEnd_;
    std::string text_;
    bool cut_ = false;
};

}  // namespace dos
