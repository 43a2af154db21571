#include "cli/commands/Completion.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "archives/Archives.h"
#include "cli/commands/Commands.h"
#include "cli/sources/LibrarySources.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

// What a member's path starts with that counts for nothing: "./" or "/".
std::string_view leadOf(std::string_view path) {
    if (path.starts_with("./")) return path.substr(0, 2);
    if (path.starts_with('/')) return path.substr(0, 1);
    return {};
}

std::string_view withoutLead(std::string_view path) { return path.substr(leadOf(path).size()); }

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && dos::sameIgnoringCase(text.substr(0, start.size()), start);
}

// A member offered by its name, as a walk of the archive reads it: a library
// or an archive. A name that would not stay one line is not offered.
bool offered(std::string_view path) {
    if (path.find('\n') != std::string_view::npos) return false;
    return dos::endsWithIgnoringCase(path, ".qlb") || archives::isArchiveName(path);
}

}  // namespace

int completeWord(std::string_view typed, Output& output) {
    const std::size_t colon = typed.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return ExitNothingFound;
    const std::string_view archive = typed.substr(0, colon);
    const std::optional<std::vector<std::string>> names = memberNames(std::string(archive));
    if (!names) return ExitNothingFound;

    const std::string_view typedMember = typed.substr(colon + 1);
    const std::string_view lead = leadOf(typedMember);
    std::string member(withoutLead(typedMember));
    std::replace(member.begin(), member.end(), '\\', '/');
    const std::size_t folderEnd = member.rfind('/') + 1;  // 0 where MEMBER is in no folder
    std::set<std::string> words;
    for (const std::string& name : *names) {
        const std::string_view path = withoutLead(name);
        if (!offered(path) || !startsWithIgnoringCase(path, member)) continue;
        // The entry of MEMBER's folder the path lies in or is.
        const std::size_t slash = path.find('/', folderEnd);
        words.emplace(path.substr(0, slash == std::string_view::npos ? slash : slash + 1));
    }
    for (const std::string& word : words) {
        output.add(archive);
        output.add(":");
        output.add(lead);
        output.add(word);
        output.endLine();
    }
    return ExitSuccess;
}

}  // namespace tarsen::cli
