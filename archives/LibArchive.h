#pragma once
// libarchive's functions, as the archives' reader calls them: the library is
// loaded when the first archive is read, not at every start (with the
// libraries it needs, it would make every run of the program, archives or
// none, take twice as long to start). The functions keep libarchive's names:
// libArchive().archive_read_new() is archive_read_new().

#include <archive.h>
#include <archive_entry.h>

#include <span>
#include <string_view>
#include <vector>

namespace tarsen::archives {

#define TARSEN_LIBARCHIVE_FUNCTIONS(FUNCTION)                                                                     \
    FUNCTION(archive_read_new)                                                                                    \
    FUNCTION(archive_read_free)                                                                                   \
    FUNCTION(archive_version_string)                                                                              \
    FUNCTION(archive_read_set_options)                                                                            \
    FUNCTION(archive_read_set_callback_data)                                                                      \
    FUNCTION(archive_read_set_read_callback)                                                                      \
    FUNCTION(archive_read_set_seek_callback)                                                                      \
    FUNCTION(archive_read_open1)                                                                                  \
    FUNCTION(archive_read_next_header)                                                                            \
    FUNCTION(archive_read_data)                                                                                   \
    FUNCTION(archive_read_data_block)                                                                             \
    FUNCTION(archive_set_error)                                                                                   \
    FUNCTION(archive_errno)                                                                                       \
    FUNCTION(archive_error_string)                                                                                \
    FUNCTION(archive_format)                                                                                      \
    FUNCTION(archive_filter_count)                                                                                \
    FUNCTION(archive_filter_bytes)                                                                                \
    FUNCTION(archive_entry_pathname)                                                                              \
    FUNCTION(archive_entry_pathname_utf8)                                                                         \
    FUNCTION(archive_entry_filetype)                                                                              \
    FUNCTION(archive_entry_hardlink)                                                                              \
    FUNCTION(archive_entry_is_data_encrypted)                                                                     \
    FUNCTION(archive_entry_is_metadata_encrypted)                                                                 \
    FUNCTION(archive_entry_size_is_set)                                                                           \
    FUNCTION(archive_entry_size)

// A format or a filter libarchive is asked to read, and the function that
// asks it; none where the loaded library has no such function.
struct ReadSupport {
    std::string_view name;  // as --version names one the host's libarchive lacks
    int (*support)(archive*);
};

// Those of wanted that libarchive reads by itself, each tried on probe (a
// handle read from never): one whose function is missing, or answers
// ARCHIVE_WARN (it would start a program of the host's to read it) or
// worse, is lacking.
struct ReadSupports {
    std::vector<ReadSupport> read;
    std::vector<std::string_view> lacking;
};
ReadSupports probeReadSupports(std::span<const ReadSupport> wanted, archive* probe);

struct LibArchive {
#define TARSEN_LIBARCHIVE_MEMBER(name) decltype(&::name) name;
    TARSEN_LIBARCHIVE_FUNCTIONS(TARSEN_LIBARCHIVE_MEMBER)
#undef TARSEN_LIBARCHIVE_MEMBER
    // The formats and filters every archive is opened with, and those lacking.
    ReadSupports supports;
};

// The functions, libarchive loaded at the first call. Throws
// std::runtime_error, its sentence saying why, when it cannot be loaded:
// "libarchive cannot be loaded (WORDS)", or "no file descriptor free to load
// libarchive (Too many open files)" (the next call tries again).
const LibArchive& libArchive();

}  // namespace tarsen::archives
