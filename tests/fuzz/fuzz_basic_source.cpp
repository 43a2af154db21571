// Any bytes as a BASIC program's text: the scanner never crashes, hangs or
// reads out of bounds; what it finds stands in the text, within one line, at
// the line it gives; and the names a program needs are among those it uses,
// or their aliases, each once as BASIC compares names, each used at a line
// where a use was found.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "cli/basic/BasicNames.h"
#include "cli/basic/BasicSource.h"
#include "cli/basic/NeededProcedures.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

// A part of the text, within one of its lines, at the line given.
void checkStandsIn(std::string_view text, std::string_view part, std::size_t line) {
    check(part.data() >= text.data() && part.data() + part.size() <= text.data() + text.size());
    check(part.find('\n') == std::string_view::npos);
    const std::string_view before = text.substr(0, static_cast<std::size_t>(part.data() - text.data()));
    check(line == 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarsen::cli::BasicFinding;
    const std::string text(reinterpret_cast<const char*>(data), size);
    tarsen::cli::NeededProcedures procedures;
    const std::size_t file = procedures.addFile("SOURCE.BAS");
    tarsen::cli::BasicNames usable;  // what a needed name may be
    std::set<std::size_t> usedLines;
    tarsen::cli::scanBasicSource(text, [&](const BasicFinding& finding) {
        check(!finding.name.empty());
        checkStandsIn(text, finding.name, finding.line);
        if (finding.alias)
            check(finding.alias->data() >= text.data() &&
                  finding.alias->data() + finding.alias->size() <= text.data() + text.size() &&
                  finding.alias->find('\n') == std::string_view::npos);
        if (finding.kind != BasicFinding::Kind::Included) {
            usable.add(finding.name);
            if (finding.alias) usable.add(*finding.alias);
        }
        if (finding.kind == BasicFinding::Kind::Called || finding.kind == BasicFinding::Kind::Begun ||
            finding.kind == BasicFinding::Kind::Named)
            usedLines.insert(finding.line);
        procedures.add(finding, file);
    });
    tarsen::cli::BasicNames seen;
    for (const tarsen::cli::NeededProcedure& procedure : procedures.needed()) {
        check(usable.find(procedure.name).has_value());
        check(seen.names().size() == seen.add(procedure.name));  // each once
        check(!procedure.uses.empty());
        for (const tarsen::cli::UsePlace& use : procedure.uses)
            check(use.file == "SOURCE.BAS" && usedLines.contains(use.line));
    }
    return 0;
}
