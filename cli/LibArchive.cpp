#include "cli/LibArchive.h"

#include "console/host/LoadedLibrary.h"

namespace tarsen::cli {

namespace {

struct Loaded {
    dos::LoadedLibrary library{TARSEN_LIBARCHIVE_SONAME};
    LibArchive functions{
#define TARSEN_LIBARCHIVE_FOUND(name) reinterpret_cast<decltype(&::name)>(library.symbol(#name)),
        TARSEN_LIBARCHIVE_FUNCTIONS(TARSEN_LIBARCHIVE_FOUND)
#undef TARSEN_LIBARCHIVE_FOUND
    };
};

}  // namespace

const LibArchive& libArchive() {
    // Loaded once, by whichever thread comes first; never changed after.
    static const Loaded loaded;
    return loaded.functions;
}

}  // namespace tarsen::cli
