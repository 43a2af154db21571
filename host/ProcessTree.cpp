#include "host/ProcessTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace dos {

namespace {

// A decimal number of a /proc entry's name; 0 for any other name.
pid_t processNumber(const char* name) {
    pid_t number = 0;
    for (; *name; ++name) {
        if (*name < '0' || *name > '9' || number > 100'000'000) return 0;
        number = number * 10 + (*name - '0');
    }
    return number;
}

// "/proc/PID/stat" into path, which holds 32 bytes.
void statPath(pid_t pid, char* path) {
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + pid % 10);
        pid /= 10;
    } while (pid > 0);
    const char prefix[] = "/proc/";
    const char suffix[] = "/stat";
    char* at = path;
    for (const char* c = prefix; *c; ++c) *at++ = *c;
    while (count > 0) *at++ = digits[--count];
    for (const char* c = suffix; *c; ++c) *at++ = *c;
    *at = '\0';
}

// The parent and state of a process from its stat line, "PID (NAME) S PPID
// ...". The name may hold blanks and parentheses, so the state follows the
// last ')'. False when the process has gone meanwhile.
bool readStat(pid_t pid, Descendants::Process& process) {
    char path[32];
    statPath(pid, path);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char line[512];
    ssize_t length = 0;
    do {
        length = ::read(fd, line, sizeof line - 1);
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    if (length <= 0) return false;
    const char* nameEnd = nullptr;
    for (ssize_t i = 0; i < length; ++i)
        if (line[i] == ')') nameEnd = line + i;
    if (!nameEnd || nameEnd + 4 >= line + length) return false;
    const char state = nameEnd[2];
    pid_t parent = 0;
    for (const char* c = nameEnd + 4; c < line + length && *c >= '0' && *c <= '9'; ++c)
        parent = parent * 10 + (*c - '0');
    process = Descendants::Process{pid, parent, state == 'Z' || state == 'X'};
    return true;
}

// Every process /proc lists, one at a time.
class ProcessList {
public:
    ProcessList() : directory_(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~ProcessList() {
        if (directory_ >= 0) ::close(directory_);
    }
    ProcessList(const ProcessList&) = delete;
    ProcessList& operator=(const ProcessList&) = delete;

    bool next(Descendants::Process& process) {
        for (;;) {
            if (at_ >= filled_) {
                if (directory_ < 0) return false;
                filled_ = ::getdents64(directory_, buffer_, sizeof buffer_);
                at_ = 0;
                if (filled_ <= 0) return false;
            }
            const auto* entry = reinterpret_cast<const dirent64*>(buffer_ + at_);
            at_ += entry->d_reclen;
            const pid_t pid = processNumber(entry->d_name);
            if (pid > 0 && readStat(pid, process)) return true;
        }
    }

private:
    int directory_;
    alignas(dirent64) char buffer_[4096];
    ssize_t filled_ = 0;
    ssize_t at_ = 0;
};

}  // namespace

Descendants::Descendants() {
    const pid_t self = ::getpid();
    for (bool grew = true; grew;) {
        grew = false;
        ProcessList list;
        Process process;
        while (list.next(process)) {
            if (process.parent != self && !contains(process.parent)) continue;
            if (count_ == Capacity || contains(process.pid)) continue;
            found_[count_++] = process;
            grew = true;
        }
    }
}

bool Descendants::contains(pid_t pid) const {
    for (const Process& process : *this)
        if (process.pid == pid) return true;
    return false;
}

}  // namespace dos
