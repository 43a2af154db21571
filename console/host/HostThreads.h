#pragma once
// What the command line's pools of threads ask of the host: how many
// processors they may use, and a table of file descriptors of a thread's own.

namespace dos {

// The processors in this process's affinity (sched_getaffinity), at least 1.
unsigned usableCores();

// Gives the calling thread a table of file descriptors of its own, a copy of
// the process's (Linux: unshare(CLONE_FILES)). Every open and close takes
// the lock of the table it changes, so threads that each open and close
// thousands of files spend much of their time waiting for one another on a
// shared one. What the thread opens afterwards only it can use; what the
// others open afterwards it cannot see. Where the host has no such call, or
// refuses it, the thread goes on with the shared table.
void useOwnDescriptorTable();

}  // namespace dos
