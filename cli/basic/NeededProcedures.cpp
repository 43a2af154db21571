#include "cli/basic/NeededProcedures.h"

#include <utility>

namespace tarsen::cli {

std::size_t NeededProcedures::addFile(std::string path) {
    files_.push_back(std::move(path));
    return files_.size() - 1;
}

void NeededProcedures::add(const BasicFinding& finding, std::size_t file) {
    using Kind = BasicFinding::Kind;
    switch (finding.kind) {
    case Kind::DeclaredSub:
    case Kind::DeclaredFunction:
        (finding.kind == Kind::DeclaredSub ? subs_ : functions_).add(finding.name);
        if (declared_.add(finding.name) == aliases_.size())
            aliases_.push_back(finding.alias ? std::optional<std::string>(*finding.alias) : std::nullopt);
        return;
    case Kind::Defined: defined_.add(finding.name); return;
    case Kind::Called:
    case Kind::Begun:
    case Kind::Named: {
        // A source is at most 64 MiB: its lines, and the names and files of a program, fit in 32 bits.
        const Mention mention{static_cast<std::uint32_t>(words_.add(finding.name)), static_cast<std::uint32_t>(file),
                              static_cast<std::uint32_t>(finding.line), finding.kind};
        if (mention.word == lastMentions_.size()) lastMentions_.push_back(mentions_.size());
        std::size_t& last = lastMentions_[mention.word];
        if (last < mentions_.size() && mentions_[last] == mention) return;  // the same again on its line
        last = mentions_.size();
        mentions_.push_back(mention);
        return;
    }
    case Kind::Included: return;
    }
}

std::vector<NeededProcedure> NeededProcedures::needed() const {
    // What a word is, settled at its first mention.
    struct Role {
        bool defined;
        bool sub;
        bool function;
        std::string_view lookedFor;  // the ALIAS text, else the name as first declared, else as first met
    };
    std::vector<std::optional<Role>> roles(words_.names().size());
    BasicNames names;
    std::vector<NeededProcedure> needed;
    for (const Mention& mention : mentions_) {
        std::optional<Role>& role = roles[mention.word];
        if (!role) {
            const std::string& word = words_.names()[mention.word];
            const std::optional<std::size_t> declaration = declared_.find(word);
            std::string_view lookedFor = word;
            if (declaration)
                lookedFor = aliases_[*declaration] ? std::string_view(*aliases_[*declaration])
                                                   : std::string_view(declared_.names()[*declaration]);
            role = Role{defined_.find(word).has_value(), subs_.find(word).has_value(),
                        functions_.find(word).has_value(), lookedFor};
        }
        const bool used = mention.kind == BasicFinding::Kind::Called ||
                          (mention.kind == BasicFinding::Kind::Begun && role->sub) ||
                          (mention.kind == BasicFinding::Kind::Named && role->function);
        if (!used || role->defined) continue;
        const std::size_t index = names.add(role->lookedFor);
        if (index == needed.size()) needed.push_back(NeededProcedure{std::string(role->lookedFor), {}});
        const UsePlace place{files_[mention.file], mention.line};
        std::vector<UsePlace>& uses = needed[index].uses;
        if (uses.empty() || uses.back() != place) uses.push_back(place);
    }
    return needed;
}

}  // namespace tarsen::cli
