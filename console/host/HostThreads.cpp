#include "console/host/HostThreads.h"

#include <sched.h>

#include <cerrno>
#include <cstddef>
#include <memory>

namespace dos {

unsigned usableCores() {
    struct Free {
        void operator()(cpu_set_t* set) const { CPU_FREE(set); }
    };
    // A set large enough for the machine's processors: EINVAL asks for a larger one.
    for (int processors = 1024; processors <= 1 << 16; processors *= 2) {
        const std::unique_ptr<cpu_set_t, Free> cores(CPU_ALLOC(processors));
        if (!cores) return 1;
        const std::size_t size = CPU_ALLOC_SIZE(processors);
        CPU_ZERO_S(size, cores.get());
        if (::sched_getaffinity(0, size, cores.get()) == 0) {
            const int count = CPU_COUNT_S(size, cores.get());
            return count > 0 ? static_cast<unsigned>(count) : 1;
        }
        if (errno != EINVAL) return 1;
    }
    return 1;
}

// The thread sanitizer follows descriptors by number through the whole
// process: with a table a thread, one number names different files in
// different threads, which it would report as races. Its builds share one.
void useOwnDescriptorTable() {
#if defined(CLONE_FILES) && !defined(__SANITIZE_THREAD__)
    (void)::unshare(CLONE_FILES);  // refused: the shared table serves as well, only slower
#endif
}

}  // namespace dos
