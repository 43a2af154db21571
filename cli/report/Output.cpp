#include "cli/report/Output.h"

#include <algorithm>

#include "host/HostStreams.h"

namespace tarsen::cli {

void Output::send(std::string_view bytes) {
    if (failedError_ == 0) failedError_ = dos::writeToStream(out_, bytes);
}

bool Output::flush() {
    send(std::string_view(buffer_.data(), used_));
    used_ = 0;
    if (failedError_ == 0) failedError_ = dos::flushStream(out_);
    return failedError_ == 0;
}

std::string Output::failure() const { return dos::hostErrorSentence(failedError_); }

void Output::error(std::string_view path, std::string_view sentence) {
    error(shownPath(path, encoding_) + ": " + std::string(sentence));
}

bool Output::sendLines() {
    if (used_ == 0) return failedError_ == 0;
    const std::string_view held(buffer_.data(), used_);
    const std::size_t lines = held.rfind('\n') + 1;  // 0 when there is no line end
    send(held.substr(0, lines));
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(lines), buffer_.begin() + static_cast<std::ptrdiff_t>(used_),
              buffer_.begin());
    used_ -= lines;
    if (failedError_ == 0) failedError_ = dos::flushStream(out_);
    return failedError_ == 0;
}

void Output::error(std::string_view sentence) {
    // The lines before it come first, also on a shared terminal; a line
    // begun (JSON's, before its comma) is ended after it. Said also once
    // standard output has failed: the next line sent stops the command.
    sendLines();
    std::fprintf(err_, "tarsen: %.*s\n", static_cast<int>(sentence.size()), sentence.data());
}

}  // namespace tarsen::cli
