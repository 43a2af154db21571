#include "archives/LibArchive.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "host/LoadedLibrary.h"

namespace tarsen::archives {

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
    try {
        // Loaded once, by whichever thread comes first; never changed after.
        static const Loaded loaded;
        return loaded.functions;
    } catch (const std::system_error& shortage) {
        throw std::runtime_error("no file descriptor free to load libarchive (" + shortage.code().message() + ")");
    } catch (const std::runtime_error& host) {
        throw std::runtime_error("libarchive cannot be loaded (" + std::string(host.what()) + ")");
    }
}

}  // namespace tarsen::archives
