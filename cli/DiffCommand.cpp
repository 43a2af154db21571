// tarsen diff [--all] [--json] OLD NEW
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/BasicNames.h"
#include "cli/Commands.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

// A library's names, each table's once whatever its letter case.
struct LibraryNames {
    BasicNames code;
    BasicNames data;
    const BasicNames& of(SymbolTable table) const { return table == SymbolTable::Code ? code : data; }
};

std::optional<LibraryNames> readNames(const std::string& library, bool all, Reporter& reporter) {
    LibraryNames names;
    try {
        readSymbols(library, sourceOfOperand(library), [&](const SymbolEntry& entry) {
            if (entry.listed || all) (entry.table == SymbolTable::Code ? names.code : names.data).add(entry.name);
        });
    } catch (const LibraryFailure& fault) {
        reporter.trouble(library, fault.what());
        return std::nullopt;
    }
    return names;
}

// The names of one side's table that the other's lacks, in the side's order.
std::vector<std::string_view> onlyIn(const BasicNames& side, const BasicNames& other) {
    std::vector<std::string_view> only;
    for (const std::string& name : side.names())
        if (!other.find(name)) only.push_back(name);
    return only;
}

}  // namespace

int diffLibraries(const Request& request, Reporter& reporter) {
    const bool all = request.has(AllFlag);
    const std::string& oldPath = request.operands("OLD").front();
    const std::string& newPath = request.operands("NEW").front();
    // Both are read, so that both are named when both fail.
    const std::optional<LibraryNames> before = readNames(oldPath, all, reporter);
    const std::optional<LibraryNames> after = readNames(newPath, all, reporter);
    if (!before || !after) return ExitTrouble;

    std::array<TableChanges, 2> tables;
    bool differ = false;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const SymbolTable table = i == 0 ? SymbolTable::Code : SymbolTable::Data;
        tables[i] = {table, onlyIn(before->of(table), after->of(table)), onlyIn(after->of(table), before->of(table))};
        differ = differ || !tables[i].removed.empty() || !tables[i].added.empty();
    }
    reporter.changes(oldPath, newPath, tables);
    return differ ? ExitNotAllWell : ExitSuccess;
}

}  // namespace tarsen::cli
