#pragma once
// DOS names: the 8.3 form, the characters a name may hold, device names,
// wildcard matching, and the DOS view (names and aliases) of one directory.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/machine/Text.h"

namespace dos::names {

// A character DOS allows in an 8.3 name.
bool isNameCharacter(unsigned char character);
// A character no DOS path part may hold (wildcards are checked apart).
bool isForbiddenInPath(unsigned char character);
bool isWildcard(unsigned char character);

// A typed path part in the form of a DOS name whose base is missing: a dot and
// an extension alone (".QLB", ".*"). No valid DOS name has that form. "." and
// ".." name directories, and a part no 8.3 name could be (".hidden.qlb",
// ".profile") is a host's own name, which still reaches its entry.
bool lacksBase(const Text& part);

// "NAME.EXT" (capitals already) split when it is a valid 8.3 name.
struct ShortName {
    Text base;
    Text extension;
};
std::optional<ShortName> parseShortName(const Text& capitalised);

// CON, PRN, LPT1, NUL as the part before any extension, in any case.
bool isDeviceBase(const Text& part);

// DOS wildcard match on the blank-padded 8+3 form of both.
bool matchesPattern(const Text& base, const Text& extension, const Text& pattern);

// The DOS view of the names one host directory holds: every name gets a DOS
// name, its own when valid and unclaimed, else an alias BASIS~N.EXT. The view
// depends only on the set of names, so it stays as long as they do.
class DirectoryNames {
public:
    struct Name {
        Text dos;  // "MYLIB.QLB"
        Text base;
        Text extension;
        std::string host;
    };

    explicit DirectoryNames(std::vector<std::string> hostNames);

    // In ascending DOS order.
    const std::vector<Name>& names() const { return names_; }
    // The entry a typed part reaches: by DOS name, else by the host name in
    // any case (the first in DOS order).
    const Name* match(const Text& part) const;
    const Name* withHostName(const std::string& host) const;

private:
    // Built at the first look-up: a listing by wildcards needs none.
    void index() const;

    std::vector<Name> names_;
    mutable bool indexed_ = false;
    mutable std::unordered_map<Text, std::size_t> byDos_;
    mutable std::unordered_map<Text, std::size_t> byCapitalHost_;
    mutable std::unordered_map<std::string, std::size_t> byHost_;
};

}  // namespace dos::names
