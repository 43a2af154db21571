#pragma once
// The processes descended from this one, as /proc shows them now: found by
// their parents' numbers, so that a job a shell put in a process group (or a
// session) of its own is found as well as one in ours. Async-signal-safe: it
// reads /proc with open, getdents64 and read and allocates nothing, so a
// signal handler may use it.

#include <sys/types.h>

#include <cstddef>

namespace dos {

class Descendants {
public:
    struct Process {
        pid_t pid = 0;
        pid_t parent = 0;
        bool ended = false;  // a zombie its parent has not reaped yet
    };
    // More than any drop's shell starts at a time; a process past this is
    // not held, but its children are found once it has ended.
    static constexpr std::size_t Capacity = 1024;

    // Reads /proc pass after pass, until a pass finds no process more (a
    // child listed before its parent is found on the next).
    Descendants();

    const Process* begin() const { return found_; }
    const Process* end() const { return found_ + count_; }
    bool contains(pid_t pid) const;

private:
    Process found_[Capacity];
    std::size_t count_ = 0;
};

}  // namespace dos
