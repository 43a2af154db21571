#include "host/TerminalDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

TerminalDevice::TerminalDevice(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd_ < 0) throw NoTerminal("no terminal: cannot open " + path);
    if (!::isatty(fd_) || ::tcgetattr(fd_, &normal_) != 0) {
        ::close(fd_);
        throw NoTerminal("no terminal: " + path + " is not a terminal");
    }
    raw_ = normal_;
    raw_.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                           ICRNL | IXON | IXOFF);
    raw_.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw_.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw_.c_cflag |= CS8;
    raw_.c_cc[VMIN] = 0;
    raw_.c_cc[VTIME] = 0;
}

TerminalDevice::~TerminalDevice() { ::close(fd_); }

void TerminalDevice::enterRawMode() { ::tcsetattr(fd_, TCSADRAIN, &raw_); }

void TerminalDevice::restoreModes() { ::tcsetattr(fd_, TCSADRAIN, &normal_); }

bool TerminalDevice::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

TerminalDevice::Wait TerminalDevice::waitForInput(std::chrono::milliseconds timeout) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(timeout.count()));
    if (ready < 0) return errno == EINTR ? Wait::Interrupted : Wait::Timeout;
    if (ready == 0) return Wait::Timeout;
    // A terminal that went away reports input too (its reads give end-of-file).
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return Wait::HungUp;
    return Wait::Input;
}

std::optional<std::string> TerminalDevice::readAvailable() {
    // In raw mode a read gives nothing both when no byte waits and at
    // end-of-file; asking first tells the two apart.
    switch (waitForInput(std::chrono::milliseconds{0})) {
    case Wait::HungUp:
        return std::nullopt;
    case Wait::Timeout:
    case Wait::Interrupted:
        return std::string{};
    case Wait::Input:
        break;
    }
    std::string bytes;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
            if (static_cast<std::size_t>(got) < sizeof buffer) return bytes;
            continue;
        }
        // Input was there, yet the first read found none: end-of-file.
        if (got == 0) return bytes.empty() ? std::nullopt : std::optional<std::string>(bytes);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return bytes;
        return std::nullopt;
    }
}

std::optional<WindowSize> TerminalDevice::size() const {
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
    return WindowSize{size.ws_row, size.ws_col};
}

}  // namespace dos
