#pragma once
// A shared library of the host's, loaded while the program runs (dlopen),
// for what only some runs use: every library linked at the start costs every
// run the time the host takes to load it and the libraries it needs.

#include <string>

namespace dos {

class LoadedLibrary {
public:
    // Loads the library of that file name (its soname), found where the
    // host finds shared libraries; it stays loaded until the process ends. Throws std::system_error (EMFILE or
    // ENFILE) when no descriptor was free to open its files, NoDescriptorFree
    // on a thread that gives way (HostThreads.h); else std::runtime_error
    // with the host's words when it cannot be loaded.
    explicit LoadedLibrary(const std::string& name);
    ~LoadedLibrary();
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // The address of one of its symbols; throws std::runtime_error when it has none.
    void* symbol(const char* name) const;
    // The same, null when it has none: a function that older versions lack.
    void* symbolIfAny(const char* name) const;

private:
    void* handle_;
};

}  // namespace dos
