#include "host/HostThreads.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <memory>

namespace dos {

namespace {

// Whether the thread gives way: a property of the thread, as its table of
// descriptors is.
thread_local bool givesWay = false;

}  // namespace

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

OpenDescriptors::OpenDescriptors() {
    DIR* const listing = ::opendir("/proc/self/fd");
    if (!listing) return;
    const int own = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && fd != own && fd >= 0 && fd <= INT_MAX)
            open_.push_back(static_cast<int>(fd));
    }
    ::closedir(listing);
    std::sort(open_.begin(), open_.end());
    known_ = true;
}

// The thread sanitizer follows descriptors by number through the whole
// process: with a table a thread, one number names different files in
// different threads, which it would report as races. Its builds share one.
bool useOwnDescriptorTable(const OpenDescriptors& kept) {
#if defined(CLONE_FILES) && !defined(__SANITIZE_THREAD__)
    if (::unshare(CLONE_FILES) != 0) return false;
    if (kept.known_) {
        // Closing what is not kept needs no descriptor free, however full the table is.
        unsigned from = 0;
        for (const int fd : kept.open_) {
            if (static_cast<unsigned>(fd) > from) ::close_range(from, static_cast<unsigned>(fd) - 1, 0);
            from = static_cast<unsigned>(fd) + 1;
        }
        ::close_range(from, ~0U, 0);
    }
    return true;
#else
    (void)kept;
    return false;
#endif
}

GivingWay::GivingWay(bool gives) : before_(givesWay) { givesWay = gives; }

GivingWay::~GivingWay() { givesWay = before_; }

void giveWayWhenNoDescriptor(int error) {
    if (givesWay && (error == EMFILE || error == ENFILE)) throw NoDescriptorFree();
}

}  // namespace dos
