#include "cli/NeededProcedures.h"

namespace tarsen::cli {

void NeededProcedures::add(const BasicStatement& statement) {
    switch (statement.kind) {
    case BasicStatement::Kind::Declared:
        if (declared_.add(statement.name) == aliases_.size()) aliases_.push_back(statement.alias);
        used_.add(statement.name);
        return;
    case BasicStatement::Kind::Called: used_.add(statement.name); return;
    case BasicStatement::Kind::Defined: defined_.add(statement.name); return;
    case BasicStatement::Kind::Included: return;
    }
}

std::vector<std::string> NeededProcedures::needed() const {
    // A CALL may come before the DECLARE that gives its alias: the names
    // looked for are settled once every source is read.
    BasicNames needed;
    for (const std::string& name : used_.names()) {
        if (defined_.find(name)) continue;
        const std::optional<std::size_t> declaration = declared_.find(name);
        if (declaration && aliases_[*declaration])
            needed.add(*aliases_[*declaration]);
        else
            needed.add(name);
    }
    return needed.names();
}

}  // namespace tarsen::cli
