// tarsen diff [--all] [--json] OLD NEW
#include <optional>
#include <string_view>
#include <vector>

#include "cli/BasicNames.h"
#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

// A library's names, each table's once whatever its letter case.
struct LibraryNames {
    BasicNames code;
    BasicNames data;
    const BasicNames& of(SymbolTable table) const { return table == SymbolTable::Code ? code : data; }
};

std::optional<LibraryNames> readNames(const std::string& library, bool all, Output& output) {
    LibraryNames names;
    try {
        readSymbols(library, sourceOfOperand(library), [&](const SymbolEntry& entry) {
            if (entry.listed || all) (entry.table == SymbolTable::Code ? names.code : names.data).add(entry.name);
        });
    } catch (const LibraryFailure& fault) {
        output.error(library, fault.what());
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

struct TableChanges {
    std::vector<std::string_view> removed;
    std::vector<std::string_view> added;
};

void writeText(SymbolTable table, const TableChanges& changes, Output& output) {
    for (const auto& [sign, names] : {std::pair{"- ", &changes.removed}, std::pair{"+ ", &changes.added}}) {
        for (const std::string_view name : *names) {
            output.add(sign);
            output.add(tableWordAndBlank(table));
            output.addName(name);
            output.endLine();
        }
    }
}

void writeJson(SymbolTable table, const TableChanges& changes, JsonOutput& json) {
    json.key(tableWord(table));
    json.beginObject();
    for (const auto& [key, names] : {std::pair{"removed", &changes.removed}, std::pair{"added", &changes.added}}) {
        json.key(key);
        json.beginArray();
        for (const std::string_view name : *names) json.name(name);
        json.endArray();
    }
    json.endObject();
}

}  // namespace

int diffLibraries(const DiffRequest& request, Output& output) {
    // Both are read, so that both are named when both fail.
    const std::optional<LibraryNames> before = readNames(request.oldLibrary, request.all, output);
    const std::optional<LibraryNames> after = readNames(request.newLibrary, request.all, output);
    if (!before || !after) return ExitTrouble;

    std::optional<JsonOutput> json;
    if (request.json) {
        json.emplace(output, JsonOutput::Outer::Object);
        json->path(request.oldLibrary, "old");
        json->path(request.newLibrary, "new");
    }
    bool differ = false;
    for (const SymbolTable table : {SymbolTable::Code, SymbolTable::Data}) {
        const TableChanges changes{onlyIn(before->of(table), after->of(table)),
                                   onlyIn(after->of(table), before->of(table))};
        differ = differ || !changes.removed.empty() || !changes.added.empty();
        if (json)
            writeJson(table, changes, *json);
        else
            writeText(table, changes, output);
    }
    if (json) json->finish();
    return differ ? ExitNotAllWell : ExitSuccess;
}

}  // namespace tarsen::cli
