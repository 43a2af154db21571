#include "host/LoadedLibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "host/HostThreads.h"

namespace dos {

namespace {

std::string hostWords() {
    const char* words = ::dlerror();
    return words ? words : "no reason given";
}

// Why a load failed for want of a descriptor, EMFILE or ENFILE; 0 when it
// did not. The loader's words end with the host's sentence for the open
// that failed (glibc's do); else none is free now.
int descriptorShortage(const std::string& words) {
    for (const int error : {ENFILE, EMFILE})
        if (words.ends_with(std::generic_category().message(error))) return error;
    const int probe = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
        return 0;
    }
    return errno == EMFILE || errno == ENFILE ? errno : 0;
}

}  // namespace

// Never unmapped once loaded, nor the libraries it needs: what their globals
// hold stays reachable until the process ends (a library unmapped at the exit
// would leave the memory of its one-time set-up, libxml2's say, looking leaked).
LoadedLibrary::LoadedLibrary(const std::string& name)
    : handle_(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    if (handle_) return;
    const std::string words = hostWords();
    if (const int shortage = descriptorShortage(words)) {
        giveWayWhenNoDescriptor(shortage);
        throw std::system_error(shortage, std::generic_category());
    }
    throw std::runtime_error(words);
}

LoadedLibrary::~LoadedLibrary() { ::dlclose(handle_); }

void* LoadedLibrary::symbol(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    if (!address) throw std::runtime_error(hostWords());
    return address;
}

void* LoadedLibrary::symbolIfAny(const char* name) const { return ::dlsym(handle_, name); }

}  // namespace dos
