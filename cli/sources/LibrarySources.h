#pragma once
// Where the commands find their libraries, one entrance for every command
// that reads them: a host file, standard input, an archive (each library in
// it, nested archives included, in byte order of their member paths) or a
// member of one, named ARCHIVE:MEMBER (OUTER.ZIP:INNER.ZIP:LIBS/A.QLB).
//
// A command hands a LibraryVisitor to visitNamed() for each path the user
// named and to visitFound() for each file its walk of a directory meets; the
// visitor hears of each library there, in order, and of each failure.

#include <optional>
#include <string>
#include <vector>

#include "cli/library/LibrarySymbols.h"

namespace tarsen::cli {

class LibraryVisitor {
public:
    virtual ~LibraryVisitor() = default;
    // A library whose header is a Quick Library's, named by path (an
    // archive's member by ARCHIVE:MEMBER): readSymbols(library, ...) lists
    // it, and its failures are the visitor's to catch. The library is valid
    // during the call.
    virtual void library(const std::string& path, LibraryFile& library) = 0;
    // Why path gives no library: failure.notValid() for one that is not a
    // Quick Library; else a file that cannot be read, a member too large,
    // encrypted, nested too deep or not found, a damaged archive.
    virtual void failed(const std::string& path, const LibraryFailure& failure) = 0;
    // Bytes whose header is not a Quick Library's and that are no archive:
    // failed() as not valid, unless the visitor looks at what they hold
    // (info shows it). They are valid during the call.
    virtual void notALibrary(const std::string& path, LibraryFile&) {
        failed(path, LibraryFailure::notAQuickLibrary());
    }
};

// What a path named may be, besides an archive (whose libraries it gives).
enum class NamedReach {
    Library,    // a library; a folder in an archive is refused (symbols, info, diff)
    Tree,       // a library, or a folder in an archive: the libraries below it (find, check, need)
    Directory,  // a folder in an archive alone: a library is "Not a directory", and
                // "-" and a FIFO are paths of the host, never read (libraries)
};

// A path the user named:
// - "-", standard input, read whole into memory, as is a file that cannot
//   be read at an offset (a pipe, a terminal; a FIFO once a writer opened it);
// - a host file of that whole name: a library, or else an archive when
//   libarchive recognises it;
// - else ARCHIVE:MEMBER, split at the last ':' whose left part is an
//   archive, recursively; MEMBER names a member as MemberMatch says, or a
//   folder; a member is a library, or else an archive, as a file is.
// Only an archive's libraries have paths other than named.
void visitNamed(const std::string& named, LibraryVisitor& visitor, NamedReach reach = NamedReach::Library);

// A regular file a walk of a directory met: an archive when isArchiveName()
// says so by its name, else a library; one named as an executable
// (isExecutableName()) that is no library is an archive when bytes follow
// its program and libarchive recognises one there (a self-extracting ZIP or
// LHA), else nothing the visitor hears of. A FIFO is never waited for.
void visitFound(const std::string& path, LibraryVisitor& visitor);

// visitNamed() or visitFound(), as a walk's step says.
void visitStep(const std::string& path, bool named, LibraryVisitor& visitor, NamedReach reach = NamedReach::Tree);

// The names of the regular members of the archive that archive names (a
// host file, or a member as visitNamed() resolves ARCHIVE:MEMBER), in the
// archive's order, as far as it can be read; nothing where it names none.
// Only its directory is read, after the archives it lies in up to it, and
// nothing is said: what the shells' completions offer inside an archive.
std::optional<std::vector<std::string>> memberNames(const std::string& archive);

}  // namespace tarsen::cli
