#include "qlb/LibraryWindow.h"

#include <algorithm>

namespace tarsen {

namespace {
// A window holds this many bytes and starts this far before the read that
// fills it: a table is walked forward, its names lie on both sides of the
// library header, at most 32 KB away. A large window keeps the refills of a
// long table few.
constexpr std::int64_t WindowSize = 256 * 1024;
constexpr std::int64_t WindowLead = 64 * 1024;
}  // namespace

void LibraryWindow::readRecordElsewhere(std::int32_t position, std::span<char> record) {
    if (position < 1) {
        // The channel refuses it; the error handler reports and retries.
        const dos::Text read = program_.step([&] {
            return program_.dos.ReadRecordAt(channel_, position, static_cast<int>(record.size()));
        });
        std::copy_n(read.begin(), std::min(read.size(), record.size()), record.begin());
        return;
    }
    const std::string_view bytes = bytesAt(position, static_cast<std::int64_t>(record.size()));
    std::fill(std::copy(bytes.begin(), bytes.end(), record.begin()), record.end(), '\0');
}

void LibraryWindow::refuseSeek(std::int32_t position) {
    // The channel refuses it; the error handler reports and retries.
    program_.step([&] { program_.dos.SeekFile(channel_, position); });
}

void LibraryWindow::syncChannel() {
    program_.step([&] { program_.dos.SeekFile(channel_, position_); });
}

std::string_view LibraryWindow::bytesAt(std::int64_t position, std::int64_t count) {
    const Window& window = windowFor(position, count);
    const std::int64_t from = position - window.start;
    const std::int64_t available = static_cast<std::int64_t>(window.bytes.size()) - from;
    if (available <= 0) return {};
    return std::string_view(window.bytes).substr(static_cast<std::size_t>(from),
                                                 static_cast<std::size_t>(std::min(count, available)));
}

const LibraryWindow::Window& LibraryWindow::windowFor(std::int64_t position, std::int64_t count) {
    auto holds = [&](const Window& window) {
        if (window.start == 0 || position < window.start) return false;
        return window.reachesEnd ||
               position + count <= window.start + static_cast<std::int64_t>(window.bytes.size());
    };
    for (std::size_t i = 0; i < windows_.size(); ++i)
        if (holds(windows_[i])) {
            latest_ = i;
            return windows_[i];
        }
    // Two windows: the one not read last is replaced.
    latest_ = 1 - latest_;
    Window& window = windows_[latest_];
    const std::int64_t start = std::max<std::int64_t>(1, position - WindowLead);
    const std::int64_t size = std::max(WindowSize, position - start + count);
    window.start = 0;  // empty until both reads have succeeded
    program_.step([&] { program_.dos.SeekFile(channel_, static_cast<std::int32_t>(start)); });
    window.bytes = program_.step(
        [&] { return program_.dos.ReadBytes(channel_, static_cast<int>(size)); });
    window.start = start;
    window.reachesEnd = static_cast<std::int64_t>(window.bytes.size()) < size;
    return window;
}

}  // namespace tarsen
