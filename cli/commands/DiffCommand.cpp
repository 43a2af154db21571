// tarsen diff [--all] [--json] OLD NEW
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/basic/BasicNames.h"
#include "cli/commands/Commands.h"
#include "cli/sources/LibrarySources.h"

namespace tarsen::cli {

namespace {

// A library's names, each table's once whatever its letter case, and its
// damage, told after what changed.
struct LibraryNames {
    BasicNames code;
    BasicNames data;
    std::string path;
    std::vector<Finding> damage;
    const BasicNames& of(SymbolTable table) const { return table == SymbolTable::Code ? code : data; }
};

// The names of the one library a path leads to: a library, or an archive
// (or ARCHIVE:MEMBER) that holds one.
class Names final : public LibraryVisitor {
public:
    Names(bool all, Reporter& reporter) : all_(all), reporter_(reporter) {}

    void library(const std::string& path, LibraryFile& library) override {
        if (libraries_++ > 0) return;
        try {
            names_.damage = readSymbols(library, [&](const SymbolEntry& entry) {
                if (!entry.listed && !all_) return;
                (entry.table == SymbolTable::Code ? names_.code : names_.data).add(entry.name);
            });
            names_.path = path;
        } catch (const LibraryFailure& failure) {
            failed(path, failure);
        }
    }
    void failed(const std::string& path, const LibraryFailure& failure) override {
        reporter_.failure(path, failure.what(), Failure::Said);
        troubled_ = true;
    }

    // Nothing when it could not be read, was not a library or was several.
    std::optional<LibraryNames> of(const std::string& path) {
        visitNamed(path, *this);
        if (libraries_ > 1)
            failed(path, LibraryFailure::unreadable("holds more than one library (name one as ARCHIVE:MEMBER)"));
        if (troubled_ || libraries_ == 0) return std::nullopt;
        return std::move(names_);
    }

private:
    bool all_;
    Reporter& reporter_;
    LibraryNames names_;
    int libraries_ = 0;
    bool troubled_ = false;
};

// The names of one table only the old library holds and only the new one
// does, each in its library's table order.
struct TableChanges {
    SymbolTable table;
    std::vector<std::string_view> removed;
    std::vector<std::string_view> added;
};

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
    const std::string& oldPath = request.words(DiffOld).front();
    const std::string& newPath = request.words(DiffNew).front();
    // Both are read, so that both are named when both fail.
    const std::optional<LibraryNames> before = Names(all, reporter).of(oldPath);
    const std::optional<LibraryNames> after = Names(all, reporter).of(newPath);
    if (!before || !after) return ExitTrouble;

    std::array<TableChanges, 2> tables;
    bool differ = false;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const SymbolTable table = i == 0 ? SymbolTable::Code : SymbolTable::Data;
        tables[i] = {table, onlyIn(before->of(table), after->of(table)), onlyIn(after->of(table), before->of(table))};
        differ = differ || !tables[i].removed.empty() || !tables[i].added.empty();
    }
    // Per table: "- code NAME" for each removed, then "+ code NAME" for each added.
    Record changes;
    changes.path("old", oldPath, Form::Json).path("new", newPath, Form::Json);
    for (const TableChanges& table : tables) {
        const bool code = table.table == SymbolTable::Code;
        changes.object(tableWord(table.table));
        changes.names("removed", table.removed, ListText{.each = code ? "- code " : "- data ", .lines = true});
        changes.names("added", table.added, ListText{.each = code ? "+ code " : "+ data ", .lines = true});
        changes.end();
    }
    reporter.printAlone(changes);
    bool damaged = false;
    for (const LibraryNames* side : {&*before, &*after}) {
        if (side->damage.empty()) continue;
        reporter.failure(side->path, damagedSentence(side->damage), Failure::Said);
        damaged = true;
    }
    if (damaged) return ExitTrouble;
    return differ ? ExitNotAllWell : ExitSuccess;
}

}  // namespace tarsen::cli
