// Any bytes as a BASIC program's text: the scanner never crashes, hangs or
// reads out of bounds; what it finds stands in the text, within one line;
// and the names a program needs are among those it declares or calls, or
// their aliases, each once as BASIC compares names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/BasicNames.h"
#include "cli/BasicSource.h"
#include "cli/NeededProcedures.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

bool withinALine(const std::string& text) { return text.find('\n') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    tarsen::cli::NeededProcedures procedures;
    tarsen::cli::BasicNames usable;  // what a needed name may be
    for (const tarsen::cli::BasicStatement& statement : tarsen::cli::scanBasicSource(text)) {
        check(!statement.name.empty() && withinALine(statement.name));
        check(text.find(statement.name) != std::string::npos);
        if (statement.alias) check(withinALine(*statement.alias) && text.find(*statement.alias) != std::string::npos);
        if (statement.kind != tarsen::cli::BasicStatement::Kind::Included) {
            usable.add(statement.name);
            if (statement.alias) usable.add(*statement.alias);
        }
        procedures.add(statement);
    }
    tarsen::cli::BasicNames seen;
    for (const std::string& name : procedures.needed()) {
        check(usable.find(name).has_value());
        check(seen.names().size() == seen.add(name));  // each once
    }
    return 0;
}
