#pragma once
// Host processes in tests: a piece of a test run in a child process of its
// own (for the ends that signals bring, or a session of its own), and whether
// a process still runs.

#include <fcntl.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

namespace dos::test_support {

// Keeps this process (a child about to start the program) to the first
// processor it may use; false when the host refuses.
inline bool keepToOneCore() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0) return false;
    int first = 0;
    while (!CPU_ISSET(first, &cores)) ++first;
    CPU_ZERO(&cores);
    CPU_SET(first, &cores);
    return ::sched_setaffinity(0, sizeof cores, &cores) == 0;
}

// Runs body in a child process and gives its wait status; the exit status is
// body's result (99 for an exception). Given a controllingTerminal, the child
// leads a new session with that terminal as its controlling terminal.
template <class Body>
int runForked(Body body, const std::string& controllingTerminal = {}) {
    const pid_t child = ::fork();
    if (child == 0) {
        int result = 99;
        try {
            if (!controllingTerminal.empty()) {
                ::setsid();
                const int fd = ::open(controllingTerminal.c_str(), O_RDWR);
                if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0) ::_exit(98);
            }
            result = body();
        } catch (...) {
        }
        ::_exit(result);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// False once the process has ended (gone, or a zombie nobody reaped yet).
inline bool processRunning(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t afterName = line.rfind(')');
    return afterName != std::string::npos && afterName + 2 < line.size() && line[afterName + 2] != 'Z';
}

// A process sent SIGKILL that is not our child ends a moment later.
inline bool endsWithinASecond(pid_t pid) {
    for (int i = 0; i < 100 && processRunning(pid); ++i) ::usleep(10'000);
    return !processRunning(pid);
}

// The process number a test's script wrote into a file, 0 when there is none.
inline pid_t pidIn(const std::string& path) {
    std::ifstream in(path);
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
}

}  // namespace dos::test_support
