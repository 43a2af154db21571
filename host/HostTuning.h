#pragma once
// Settings of the host's C library that the commands for scripts make before
// their threads start, for threads that each read thousands of files.

namespace dos {

// Where TZ is not set, sets it to the host's own zone file (":/etc/localtime"),
// the zone the C library uses then anyway. Without TZ, the C library looks
// at that file again on every conversion of a local time, holding a lock
// that every thread's conversion takes; libarchive converts the time of
// every member it reads.
void keepLocalTimeZone();

// Lets the allocator keep the memory that a thread frees for its next files
// (glibc: blocks of up to a few mebibytes from the heap, and the heap let
// shrink only past 16 MiB): each time memory goes back to the host, every
// processor running the process must drop its cached address translations.
// Measured on `find` over 2,000 libraries each in a ZIP of its own, on 15
// cores: 0.024 s (0.17 s of processor time) against 0.037 s (0.31 s) without;
// either threshold alone gains nothing. Over ZIPs of 1 MiB libraries 0.082 s
// against 0.086 s; over 20,000 plain libraries, and on one core, the same.
void keepFreedMemoryForReuse();

}  // namespace dos
