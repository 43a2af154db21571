#include "console/files/DriveMap.h"

#include <algorithm>

#include "console/machine/Text.h"
#include "host/HostConfig.h"
#include "host/HostPaths.h"

namespace dos {

namespace {
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The host names below root leading to path, when root holds path.
std::optional<std::vector<std::string>> partsBelow(const std::string& root, const std::string& path) {
    // The added slash keeps "/srv/dos" from holding "/srv/dosbox". The root "/" is tested apart,
    // since adding a slash would make it "//".
    if (root != "/" && path != root && path.rfind(root + "/", 0) != 0) return std::nullopt;
    std::vector<std::string> parts;
    // For root "/srv/dos" and path "/srv/dos/a/b" this is 9, and the parts are "a" and "b". When
    // path is root itself the loop does not run, and the empty list still means that root holds
    // it.
    std::size_t start = root == "/" ? 1 : root.size() + 1;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
}  // namespace

std::map<char, std::string> parseDriveMap(const std::optional<std::string>& text) {
    // Only an unset text gives this default. An empty one passes through the loop without an entry
    // and is refused at the end.
    if (!text) return {{'C', "/"}};
    std::map<char, std::string> roots;
    std::size_t start = 0;
    while (start <= text->size()) {
        const std::size_t end = std::min(text->find(';', start), text->size());
        std::string entry = text->substr(start, end - start);
        start = end + 1;
        entry.erase(0, entry.find_first_not_of(' '));
        // For an entry of blanks the line above has erased everything. The search then returns
        // npos, and adding 1 wraps it to 0, which is valid for an empty string.
        entry.erase(entry.find_last_not_of(' ') + 1);
        if (entry.empty()) continue;
        const std::size_t equals = entry.find('=');
        // The "=" must be the second character, so "C:=/x" and "C =/x" are refused.
        if (equals != 1 || !isLetter(entry[0]))
            throw ConfigurationError("TARSEN_DRIVES: \"" + entry +
                                     "\" is not of the form LETTER=DIRECTORY");
        const char letter = capital(entry[0]);
        const std::string directory = entry.substr(2);
        if (directory.empty() || directory[0] != '/')
            throw ConfigurationError(std::string("TARSEN_DRIVES: drive ") + letter +
                                     ": must map to an absolute directory, not \"" + directory + "\"");
        // The letter is already a capital, so "c=/a;C=/b" counts as mapped twice.
        if (!roots.emplace(letter, directory).second)
            throw ConfigurationError(std::string("TARSEN_DRIVES: drive ") + letter + ": is mapped twice");
    }
    if (roots.empty()) throw ConfigurationError("TARSEN_DRIVES maps no drive");
    return roots;
}

DriveMap readDriveMap(const std::optional<std::string>& text, const std::string& currentDirectory) {
    DriveMap map;
    for (const auto& [letter, directory] : parseDriveMap(text)) map.roots[letter] = canonicalHostDirectory(directory);
    const std::string here = canonicalHostDirectory(currentDirectory.empty() ? "/" : currentDirectory);
    std::size_t longest = 0;
    bool found = false;
    for (const auto& [letter, root] : map.roots) {
        const auto parts = partsBelow(root, here);
        if (!parts || (found && root.size() <= longest)) continue;
        found = true;
        longest = root.size();
        map.current = letter;
        map.currentParts = *parts;
    }
    if (!found)
        throw ConfigurationError("TARSEN_DRIVES maps no drive that holds the current directory " + here +
                                 " (for example C=" + here + ")");
    return map;
}

}  // namespace dos
