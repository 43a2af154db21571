#pragma once
// libarchive's functions, as the archives' reader calls them: the library is
// loaded when the first archive is read, not at every start (with the
// libraries it needs, it would make every run of the program, archives or
// none, take twice as long to start). The functions keep libarchive's names:
// libArchive().archive_read_new() is archive_read_new().

#include <archive.h>
#include <archive_entry.h>

namespace tarsen::archives {

#define TARSEN_LIBARCHIVE_FUNCTIONS(FUNCTION)                                                                     \
    FUNCTION(archive_read_new)                                                                                    \
    FUNCTION(archive_read_free)                                                                                   \
    FUNCTION(archive_read_support_format_7zip)                                                                    \
    FUNCTION(archive_read_support_format_ar)                                                                      \
    FUNCTION(archive_read_support_format_cab)                                                                     \
    FUNCTION(archive_read_support_format_cpio)                                                                    \
    FUNCTION(archive_read_support_format_iso9660)                                                                 \
    FUNCTION(archive_read_support_format_lha)                                                                     \
    FUNCTION(archive_read_support_format_rar)                                                                     \
    FUNCTION(archive_read_support_format_rar5)                                                                    \
    FUNCTION(archive_read_support_format_tar)                                                                     \
    FUNCTION(archive_read_support_format_warc)                                                                    \
    FUNCTION(archive_read_support_format_xar)                                                                     \
    FUNCTION(archive_read_support_format_zip)                                                                     \
    FUNCTION(archive_read_support_filter_bzip2)                                                                   \
    FUNCTION(archive_read_support_filter_compress)                                                                \
    FUNCTION(archive_read_support_filter_gzip)                                                                    \
    FUNCTION(archive_read_support_filter_lzip)                                                                    \
    FUNCTION(archive_read_support_filter_lzma)                                                                    \
    FUNCTION(archive_read_support_filter_xz)                                                                      \
    FUNCTION(archive_read_support_filter_zstd)                                                                    \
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

struct LibArchive {
#define TARSEN_LIBARCHIVE_MEMBER(name) decltype(&::name) name;
    TARSEN_LIBARCHIVE_FUNCTIONS(TARSEN_LIBARCHIVE_MEMBER)
#undef TARSEN_LIBARCHIVE_MEMBER
};

// The functions, libarchive loaded at the first call. Throws
// std::runtime_error, its sentence saying why, when it cannot be loaded:
// "libarchive cannot be loaded (WORDS)", or "no file descriptor free to load
// libarchive (Too many open files)" (the next call tries again).
const LibArchive& libArchive();

}  // namespace tarsen::archives
