/*
 * Gives the files of one host directory names that DOS can use, and tests names and patterns by
 * DOS rules. Parsing accepts capitals only, so callers capitalise first, and its verdict decides
 * which host names may keep their own form. The DirectoryNames constructor sorts the host names,
 * lets valid ones claim their DOS name, makes numbered aliases for the rest and leaves names_ in
 * DOS order. Look-ups then go through maps of positions in names_, which the first look-up fills.
 */
#include "console/files/DosNames.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace dos::names {

namespace {
constexpr std::size_t BaseLength = 8;
constexpr std::size_t ExtensionLength = 3;

// The 8+3 blank-padded form DOS compares and sorts names in.
Text padded(const Text& base, const Text& extension) {
    // Both halves are cut or filled to a fixed width, so "MYLIB" and "QLB" give "MYLIB   QLB" and
    // position 8 is where the extension starts in every key.
    Text key = base.substr(0, BaseLength);
    key.resize(BaseLength, ' ');
    Text tail = extension.substr(0, ExtensionLength);
    tail.resize(ExtensionLength, ' ');
    return key + tail;
}

// One half of a pattern in its padded form: "*" fills the rest with "?".
Text paddedPattern(const Text& half, std::size_t length) {
    Text out;
    for (const char c : half) {
        if (out.size() == length) break;
        if (c == '*') {
            out.resize(length, '?');
            break;
        }
        out += c;
    }
    out.resize(length, ' ');
    return out;
}

// Characters of a host name as an alias may hold them: blanks and dots go,
// anything else DOS refuses becomes "_".
Text aliasCharacters(const std::string& part) {
    Text out;
    // Capitals come first because isNameCharacter refuses small letters, which would otherwise all
    // turn into "_". "my file+1" gives "MYFILE_1".
    for (const char c : capitals(part)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ' || byte == '.') continue;
        out += isNameCharacter(byte) ? c : '_';
    }
    return out;
}

Text joinedName(const Text& base, const Text& extension) {
    return extension.empty() ? base : base + "." + extension;
}
}  // namespace

bool isNameCharacter(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    // strchr also finds the terminating zero of its list, so a zero byte has to be ruled out
    // before the call.
    return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool isForbiddenInPath(unsigned char c) {
    return c < 32 || (c != 0 && std::strchr("\"+,;<=>[]|", c) != nullptr);
}

bool isWildcard(unsigned char c) { return c == '*' || c == '?'; }

bool lacksBase(const Text& part) {
    if (part.size() < 2 || part[0] != '.' || part == "..") return false;
    const Text extension = capitals(part.substr(1));
    // ".profile" stops here with seven characters. A second dot is refused in the loop below, as a
    // dot is no name character.
    if (extension.size() > ExtensionLength) return false;
    for (const char c : extension) {
        const auto byte = static_cast<unsigned char>(c);
        if (!isNameCharacter(byte) && !isWildcard(byte)) return false;
    }
    return true;
}

std::optional<ShortName> parseShortName(const Text& name) {
    const std::size_t dot = name.find('.');
    ShortName parts;
    parts.base = name.substr(0, dot);
    if (dot != Text::npos) {
        parts.extension = name.substr(dot + 1);
        // A dot must be followed by an extension and may occur once: "A." and "A.B.C" are both
        // refused.
        if (parts.extension.empty() || parts.extension.find('.') != Text::npos) return std::nullopt;
    }
    if (parts.base.empty() || parts.base.size() > BaseLength ||
        parts.extension.size() > ExtensionLength)
        return std::nullopt;
    for (const char c : parts.base + parts.extension)
        if (!isNameCharacter(static_cast<unsigned char>(c))) return std::nullopt;
    return parts;
}

bool isDeviceBase(const Text& part) {
    // Only the part before the first dot counts, so "con.txt" is the device as much as "CON" is.
    const Text base = capitals(part.substr(0, part.find('.')));
    return base == "CON" || base == "PRN" || base == "LPT1" || base == "NUL";
}

bool matchesPattern(const Text& base, const Text& extension, const Text& pattern) {
    const Text upper = capitals(pattern);
    const std::size_t dot = upper.find('.');
    const Text patternExtension = dot == Text::npos ? Text() : upper.substr(dot + 1);
    if (patternExtension.find('.') != Text::npos) return false;
    // A pattern without a dot gets a blank extension: "*" becomes eight "?" and three blanks and
    // matches only names without an extension, while "*.*" matches every name.
    const Text wanted = paddedPattern(upper.substr(0, dot), BaseLength) +
                        paddedPattern(patternExtension, ExtensionLength);
    const Text name = padded(base, extension);
    // A "?" also accepts the blank padding, so "A?.BAS" matches "A.BAS". Any other character must
    // be equal in its position.
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (wanted[i] != '?' && wanted[i] != name[i]) return false;
    return true;
}

DirectoryNames::DirectoryNames(std::vector<std::string> hostNames) {
    // Sorting makes claims and alias numbers independent of the order in which the host lists the
    // directory.
    std::sort(hostNames.begin(), hostNames.end());
    // A valid name is claimed by the host name that is exactly it, else by the
    // first in byte order; everything else gets an alias.
    std::unordered_map<Text, std::size_t> claimedBy;
    claimedBy.reserve(hostNames.size());
    std::vector<std::optional<ShortName>> shortNames(hostNames.size());
    for (std::size_t i = 0; i < hostNames.size(); ++i) {
        const Text upper = capitals(hostNames[i]);
        // A file named like a device never claims that name, as it would hide the device. It falls
        // through to an alias, so "con.txt" becomes "CON~1.TXT".
        if (isDeviceBase(upper)) continue;
        shortNames[i] = parseShortName(upper);
        if (!shortNames[i]) continue;
        const auto [found, inserted] = claimedBy.emplace(upper, i);
        if (!inserted && hostNames[i] == upper) found->second = i;
    }
    // All claimed names are entered before the first alias is made. Otherwise an alias could take
    // "LONGNA~1.TXT" from a host file that really has that name.
    std::unordered_set<Text> taken;
    taken.reserve(hostNames.size());
    std::vector<bool> claimed(hostNames.size(), false);
    for (const auto& [name, index] : claimedBy) {
        taken.insert(name);
        claimed[index] = true;
    }

    names_.reserve(hostNames.size());
    std::unordered_map<Text, int> nextNumber;  // per basis and extension
    for (std::size_t i = 0; i < hostNames.size(); ++i) {
        const std::string& host = hostNames[i];
        Name name;
        name.host = host;
        if (claimed[i]) {
            name.base = shortNames[i]->base;
            name.extension = shortNames[i]->extension;
        } else {
            const std::size_t lastDot = host.rfind('.');
            // A leading dot starts no extension: ".profile" has the basis "PROFILE" and becomes
            // "PROFIL~1". Otherwise the last dot divides, so "archive.tar.gz" becomes
            // "ARCHIV~1.GZ".
            const bool hasExtension = lastDot != std::string::npos && lastDot != 0;
            Text basis = aliasCharacters(hasExtension ? host.substr(0, lastDot) : host);
            // A host name of blanks and dots alone leaves nothing, and the alias still needs a
            // character before its "~".
            if (basis.empty()) basis = "_";
            name.extension =
                hasExtension ? aliasCharacters(host.substr(lastDot + 1)).substr(0, ExtensionLength) : Text();
            // The reference keeps the count between host names, so the next name with the same six
            // characters and extension goes on from the last number tried instead of from 1.
            int& number = nextNumber[basis.substr(0, 6) + "." + name.extension];
            for (;;) {
                ++number;
                const Text suffix = "~" + std::to_string(number);
                // The basis gives way as the number grows, to keep within eight characters:
                // "LONGNAME" gives "LONGNA~1", then "LONGN~10".
                name.base = basis.substr(0, BaseLength - suffix.size()) + suffix;
                // The counter alone does not make an alias unique. "ABCDEF" and "ABCDEG" count
                // separately but both shorten to "ABCDE~10", so a name already taken moves on to
                // the next number.
                if (taken.insert(joinedName(name.base, name.extension)).second) break;
            }
        }
        name.dos = joinedName(name.base, name.extension);
        names_.push_back(std::move(name));
    }
    // The padded key sorts differently from the dotted name: "AB.C" comes before "AB-.C" here,
    // although "-" is below "." in byte order.
    std::vector<std::pair<Text, std::size_t>> order;
    order.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) order.emplace_back(padded(names_[i].base, names_[i].extension), i);
    std::sort(order.begin(), order.end());
    std::vector<Name> sorted;
    sorted.reserve(names_.size());
    for (const auto& [key, index] : order) sorted.push_back(std::move(names_[index]));
    names_ = std::move(sorted);
}

void DirectoryNames::index() const {
    if (indexed_) return;
    indexed_ = true;
    byDos_.reserve(names_.size());
    byCapitalHost_.reserve(names_.size());
    byHost_.reserve(names_.size());
    // The maps hold positions, so names_ must not be reordered once they are filled. emplace keeps
    // the first entry for a key, which gives host names differing only in case to the first in DOS
    // order.
    for (std::size_t i = 0; i < names_.size(); ++i) {
        byDos_.emplace(names_[i].dos, i);
        byCapitalHost_.emplace(capitals(names_[i].host), i);
        byHost_.emplace(names_[i].host, i);
    }
}

const DirectoryNames::Name* DirectoryNames::match(const Text& part) const {
    index();
    const Text upper = capitals(part);
    // The DOS name goes first. With "Foo.bas" and "foo.bas" in the directory, "foo.bas" finds
    // FOO.BAS, which belongs to "Foo.bas"; the other is reached as FOO~1.BAS. The pointer returned
    // leads into names_ and lives no longer than this object.
    if (const auto found = byDos_.find(upper); found != byDos_.end()) return &names_[found->second];
    if (const auto found = byCapitalHost_.find(upper); found != byCapitalHost_.end())
        return &names_[found->second];
    return nullptr;
}

const DirectoryNames::Name* DirectoryNames::withHostName(const std::string& host) const {
    index();
    // Case counts here, so this tells apart host names that match() treats as the same.
    const auto found = byHost_.find(host);
    return found == byHost_.end() ? nullptr : &names_[found->second];
}

}  // namespace dos::names
