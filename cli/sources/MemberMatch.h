#pragma once
// Which member a typed ARCHIVE:MEMBER names, as users type paths: the
// member whose path is exactly MEMBER; failing that, the one whose path
// equals MEMBER with a leading "./" or "/" dropped from both and the letters
// a to z in any case. MEMBER may name a folder of the archive, matched the
// same way: a folder's own entry, or what the paths of members below it start
// with before a '/'; an empty one ("", "/", "./") is the whole archive. A file
// named exactly comes before a folder, and either before a loose match.
//
// The members go by once, in the archive's order, and only a file named
// exactly ends the search early: a loose match must wait for the archive's
// end, where one named exactly, or a second loose one, may still come. What is
// noted meanwhile is the exact folder's spelling and a few loose names, never
// a member's bytes; the one member found loosely is read in a second pass.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archives/Archives.h"

namespace tarsen::cli {

class MemberMatch {
public:
    // typed: MEMBER, '\' counting as '/'.
    explicit MemberMatch(std::string typed);

    // Notes a member at index in the archive's order. True for the file
    // named exactly: no later member changes what is named.
    bool note(const archives::ArchiveMember& member, std::size_t index);

    struct Named {
        enum class Kind { Nothing, File, Folder, Several };
        Kind kind = Kind::Nothing;
        std::size_t index = 0;            // File: the member's, in the archive's order
        std::string name;                 // File: its path; Folder: its path, "./" and "/" dropped
        std::vector<std::string> several;  // Several: the paths that match, in byte order, a few at most
        bool more = false;                // Several: and more than those
    };
    // What the members noted name.
    Named named() const;

private:
    // How many loose matches are kept to be named; past it, "and more".
    static constexpr std::size_t SeveralShown = 8;

    struct Loose {
        std::string name;
        std::size_t index;
        bool file;
    };
    void noteLoose(std::string_view name, std::size_t index, bool file);

    std::string typed_;
    std::string folder_;  // typed_ without the '/' at its end
    std::string loose_;   // folder_ without "./" and "/" in front
    bool typedFolder_;    // typed with a '/' at its end: a folder alone is named
    std::optional<std::size_t> exactFile_;
    bool exactFolder_ = false;
    std::vector<Loose> looseMatches_;
    bool more_ = false;
};

// A member's path with every "./" and "/" in front dropped.
std::string_view withoutLead(std::string_view path);

// Whether a member's path lies below a folder as named() spells it ("": any).
bool liesBelow(std::string_view path, std::string_view folder);

}  // namespace tarsen::cli
