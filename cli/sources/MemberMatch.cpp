#include "cli/sources/MemberMatch.h"

#include <algorithm>
#include <utility>

#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

std::string_view withoutTrailingSlashes(std::string_view path) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    return path;
}

// Whether path starts with folder and a '/', the folder compared by same().
template <class Same>
bool startsWithFolder(std::string_view path, std::string_view folder, Same same) {
    return path.size() > folder.size() && path[folder.size()] == '/' && same(path.substr(0, folder.size()), folder);
}

bool equal(std::string_view a, std::string_view b) { return a == b; }

}  // namespace

std::string_view withoutLead(std::string_view path) {
    for (;;) {
        if (path.starts_with("./"))
            path.remove_prefix(2);
        else if (path.starts_with('/'))
            path.remove_prefix(1);
        else
            return path;
    }
}

bool liesBelow(std::string_view path, std::string_view folder) {
    return folder.empty() || startsWithFolder(withoutLead(path), folder, equal);
}

MemberMatch::MemberMatch(std::string typed)
    : typed_(std::move(typed)),
      folder_(withoutTrailingSlashes(typed_)),
      loose_(withoutTrailingSlashes(withoutLead(typed_))),
      typedFolder_(folder_.size() != typed_.size()) {}

bool MemberMatch::note(const archives::ArchiveMember& member, std::size_t index) {
    const bool file = member.regularFile && !typedFolder_;
    if (file && member.name == typed_) {
        exactFile_ = index;
        return true;
    }
    if (loose_.empty()) return false;  // the whole archive
    const std::string_view path = member.folder ? withoutTrailingSlashes(member.name) : std::string_view(member.name);
    if (!exactFolder_)
        exactFolder_ = (member.folder && path == folder_) || startsWithFolder(path, folder_, equal);
    const std::string_view lead = withoutLead(path);
    const auto same = [](std::string_view a, std::string_view b) { return dos::sameIgnoringCase(a, b); };
    if ((file || member.folder) && same(lead, loose_))
        noteLoose(file ? std::string_view(member.name) : lead, index, file);
    else if (startsWithFolder(lead, loose_, same))
        noteLoose(lead.substr(0, loose_.size()), index, false);
    return false;
}

void MemberMatch::noteLoose(std::string_view name, std::size_t index, bool file) {
    for (Loose& seen : looseMatches_) {
        if (seen.name != name) continue;
        // A file and a folder of one spelling: the file is named, as it is where typed exactly.
        if (file && !seen.file) seen = Loose{seen.name, index, true};
        return;
    }
    if (looseMatches_.size() == SeveralShown) {
        more_ = true;
        return;
    }
    looseMatches_.push_back(Loose{std::string(name), index, file});
}

MemberMatch::Named MemberMatch::named() const {
    using Kind = Named::Kind;
    if (exactFile_) return Named{Kind::File, *exactFile_, typed_, {}, false};
    if (loose_.empty()) return Named{Kind::Folder, 0, "", {}, false};
    if (exactFolder_) return Named{Kind::Folder, 0, std::string(withoutLead(folder_)), {}, false};
    if (looseMatches_.empty()) return Named{};
    if (looseMatches_.size() == 1 && !more_) {
        const Loose& one = looseMatches_.front();
        return Named{one.file ? Kind::File : Kind::Folder, one.index, one.name, {}, false};
    }
    Named several{Kind::Several, 0, "", {}, more_};
    for (const Loose& each : looseMatches_) several.several.push_back(each.name);
    std::sort(several.several.begin(), several.several.end());
    return several;
}

}  // namespace tarsen::cli
