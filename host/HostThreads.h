#pragma once
// What the command line's pools of threads ask of the host: how many
// processors they may use, a table of file descriptors of a thread's own,
// and opens that give way to the pool when no descriptor is free.

#include <exception>
#include <vector>

namespace dos {

// The processors in this process's affinity (sched_getaffinity), at least 1.
unsigned usableCores();

// The descriptors the process has open when one is made (Linux: those
// /proc/self/fd names): what a thread's own table keeps of the process's.
class OpenDescriptors {
public:
    OpenDescriptors();

private:
    friend bool useOwnDescriptorTable(const OpenDescriptors& kept);
    std::vector<int> open_;  // ascending
    bool known_ = false;
};

// Gives the calling thread a table of file descriptors of its own (Linux:
// unshare(CLONE_FILES)). Every open and close takes the lock of the table it
// changes, so threads that each open and close thousands of files spend much
// of their time waiting for one another on a shared one. The table is a copy
// of the one the thread had, cut to the descriptors kept: what other threads
// had open just then would take places a limit on open files counts, and
// hold their files open, for as long as the thread lives. What the thread
// opens afterwards only it can use; what the others open afterwards it
// cannot see. Where the host has no such call, or refuses it, the thread
// goes on with the shared table: false then.
bool useOwnDescriptorTable(const OpenDescriptors& kept);

// What the host's opens (HostFile, listHostDirectory, LoadedLibrary) throw
// on a thread that gives way, in place of their std::system_error, when no
// descriptor is free (EMFILE, ENFILE): the pool it serves runs the work
// again on fewer threads, so that what is told is what one thread alone
// would meet. A table a thread copied holds what the others had open at the
// time, so a limit the process as a whole keeps to may leave it none free.
class NoDescriptorFree : public std::exception {
public:
    const char* what() const noexcept override { return "no file descriptor free"; }
};

// While one lives, the calling thread gives way (or, made with false, does not).
class GivingWay {
public:
    explicit GivingWay(bool givesWay = true);
    ~GivingWay();
    GivingWay(const GivingWay&) = delete;
    GivingWay& operator=(const GivingWay&) = delete;

private:
    bool before_;
};

// For an open that failed with error: throws NoDescriptorFree where the
// calling thread gives way and error is EMFILE or ENFILE.
void giveWayWhenNoDescriptor(int error);

}  // namespace dos
