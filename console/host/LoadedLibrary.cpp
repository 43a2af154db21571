/*
 * Holds one dlopen handle from construction to destruction and turns the loader's errors into
 * exceptions.
 */
#include "console/host/LoadedLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace dos {

namespace {

std::string hostWords() {
    const char* words = ::dlerror();
    return words ? words : "no reason given";
}

}  // namespace

// RTLD_NOW makes unresolved functions fail here, not at their first call.
LoadedLibrary::LoadedLibrary(const std::string& name) : handle_(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) throw std::runtime_error(hostWords());
}

// Addresses got from symbol must not be used after this.
LoadedLibrary::~LoadedLibrary() { ::dlclose(handle_); }

void* LoadedLibrary::symbol(const char* name) const {
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    // A symbol whose address is null counts as missing too.
    if (!address) throw std::runtime_error(hostWords());
    return address;
}

}  // namespace dos
