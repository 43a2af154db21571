#include "host/OutputCapture.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace dos {

OutputCapture::OutputCapture(std::size_t limit) : limit_(limit) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    readEnd_ = UniqueFd(ends[0]);
    writeEnd_ = UniqueFd(ends[1]);
    fcntl(readEnd_.get(), F_SETFL, fcntl(readEnd_.get(), F_GETFL) | O_NONBLOCK);
}

void OutputCapture::collect() {
    if (!readEnd_) return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(readEnd_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // At the end of the stream the pipe has nothing more to give.
            if (got == 0) readEnd_.reset();
            return;
        }
        const std::size_t length = static_cast<std::size_t>(got);
        const std::size_t kept = std::min(length, limit_ - std::min(limit_, text_.size()));
        text_.append(buffer, kept);
        if (kept < length) cut_ = true;
    }
}

}  // namespace dos
