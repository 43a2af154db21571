#pragma once
// How many processors the host lets this process run on: the size of the
// command line's pool of threads.

namespace dos {

// The processors in this process's affinity (sched_getaffinity), at least 1.
unsigned usableCores();

}  // namespace dos
