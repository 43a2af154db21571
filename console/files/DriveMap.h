#pragma once
// The drive map: the host directory each drive letter stands for, read from
// TARSEN_DRIVES ("C=/srv/dos/c;D=/media/cdrom"; unset: C: is "/"), and the
// current drive, the one whose directory holds the host's current directory.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dos {

struct DriveMap {
    std::map<char, std::string> roots;  // capital letter -> host directory, links resolved
    char current = 'C';
    std::vector<std::string> currentParts;  // host names from the current drive's root to the current directory
};

// The entries of the map's text, each letter in capitals with its directory as
// written: LETTER=DIRECTORY separated by ";", blanks around an entry and empty
// entries passed over. None: C: is "/". ConfigurationError for an entry of
// another form, a directory that is not absolute, a letter mapped twice or a
// map of no drive.
std::map<char, std::string> parseDriveMap(const std::optional<std::string>& text);

// The map with its directories in canonical form and the current drive found:
// the one with the longest directory that holds currentDirectory.
// ConfigurationError as parseDriveMap, and for a map in which no drive holds
// currentDirectory.
DriveMap readDriveMap(const std::optional<std::string>& text, const std::string& currentDirectory);

}  // namespace dos
