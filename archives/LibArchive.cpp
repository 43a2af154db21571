#include "archives/LibArchive.h"

#include <array>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "host/LoadedLibrary.h"

namespace tarsen::archives {

namespace {

// What libarchive is asked to read by itself, without a program of the
// host's: no mtree, whose entries name host files, and no empty "archive"
// for a file of no bytes. Those a host's libarchive may lack are found by
// name; the others too, so that one missing is named, not a failure to load.
struct WantedSupport {
    std::string_view name;
    const char* symbol;
};
constexpr std::array<WantedSupport, 20> WantedSupports{{
    {"ZIP", "archive_read_support_format_zip"},
    {"LZH", "archive_read_support_format_lha"},
    {"7z", "archive_read_support_format_7zip"},
    {"CAB", "archive_read_support_format_cab"},
    {"RAR", "archive_read_support_format_rar"},
    {"RAR 5", "archive_read_support_format_rar5"},
    {"tar", "archive_read_support_format_tar"},
    {"cpio", "archive_read_support_format_cpio"},
    {"ISO 9660", "archive_read_support_format_iso9660"},
    {"xar", "archive_read_support_format_xar"},
    {"WARC", "archive_read_support_format_warc"},
    {"ar", "archive_read_support_format_ar"},
    {"gzip", "archive_read_support_filter_gzip"},
    {"bzip2", "archive_read_support_filter_bzip2"},
    {"xz", "archive_read_support_filter_xz"},
    {"lzma", "archive_read_support_filter_lzma"},
    {"lzip", "archive_read_support_filter_lzip"},
    {"zstd", "archive_read_support_filter_zstd"},
    {"compress", "archive_read_support_filter_compress"},
    {"lz4", "archive_read_support_filter_lz4"},
}};

LibArchive functionsOf(const dos::LoadedLibrary& library) {
    LibArchive functions{
#define TARSEN_LIBARCHIVE_FOUND(name) reinterpret_cast<decltype(&::name)>(library.symbol(#name)),
        TARSEN_LIBARCHIVE_FUNCTIONS(TARSEN_LIBARCHIVE_FOUND)
#undef TARSEN_LIBARCHIVE_FOUND
        {}};
    std::vector<ReadSupport> wanted;
    for (const WantedSupport& support : WantedSupports)
        wanted.push_back({support.name, reinterpret_cast<int (*)(archive*)>(library.symbolIfAny(support.symbol))});
    const std::unique_ptr<archive, int (*)(archive*)> probe(functions.archive_read_new(), functions.archive_read_free);
    if (!probe) throw std::bad_alloc();
    functions.supports = probeReadSupports(wanted, probe.get());
    return functions;
}

struct Loaded {
    dos::LoadedLibrary library{TARSEN_LIBARCHIVE_SONAME};
    LibArchive functions = functionsOf(library);
};

}  // namespace

ReadSupports probeReadSupports(std::span<const ReadSupport> wanted, archive* probe) {
    ReadSupports supports;
    for (const ReadSupport& support : wanted) {
        if (support.support && support.support(probe) == ARCHIVE_OK)
            supports.read.push_back(support);
        else
            supports.lacking.push_back(support.name);
    }
    return supports;
}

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
