#pragma once
// What a checking walk finds in a Quick Library: the facts of its headers
// and tables that `info` shows, the damage every command reading a library
// tells, and the notes `check` adds, each worded so that scripts can match
// it and with a code that never changes. The check takes each entry as the
// one reader's walk takes it (walkChecked(), names whole), so that a
// library is checked in the same reading that lists it (LibrarySymbols.h).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qlb/reader/QlbReader.h"

namespace tarsen::cli {

// What a file that is not a Quick Library is reported as.
inline constexpr const char* NotAQuickLibrary = "not a valid Quick Library";

// One thing found in a library: its code (for scripts, as stable as the
// words) and its words.
struct Finding {
    std::string_view code;
    std::string text;
    bool operator==(const Finding&) const = default;
};

// What a library is found to be. Damage makes it unsound; notes are what a
// library may well hold but a user may want to know.
struct Verdict {
    std::vector<Finding> damage;  // in the order they are reported
    std::vector<Finding> notes;   // likewise, after the damage; their words without "note: "
    bool sound() const { return damage.empty(); }
};

// The findings' words joined by "; ".
std::string joinedWords(const std::vector<Finding>& findings);
// What follows "PATH: " in check's line: "ok", else the damage's words and
// the notes' ("note: ..."), joined by "; ".
std::string verdictLine(const Verdict& verdict);
// What a command that lists a damaged library says of it:
// "damaged: " and the damage joined by "; ".
std::string damagedSentence(const std::vector<Finding>& damage);

// The finding of a file that is not a Quick Library, which has no other.
Finding notAQuickLibrary();

struct TableFacts {
    std::int64_t offset = 0;  // the file offset of its first entry
    long entries = 0;         // every entry the walk takes, none for an empty table
    long listed = 0;          // those `symbols` lists without --all
};

// The size the executable header gives, where the file starts with its
// signature ("MZ" or "ZM"): whole 512-byte pages, the last holding its byte
// count (0: all 512).
std::optional<std::int64_t> executableSize(const EXEHDR& EHDR);

// The checks made while a valid library's two tables are walked, entry by
// entry: for the damage alone (what every command that lists a library
// tells), or for the notes too (check and info). The walk tells it where
// each table begins and how it ends. The library's size is asked of its
// bytes once, as the first table begins.
class SymbolCheck {
public:
    enum class Reach { Damage, Notes };
    SymbolCheck(LibraryBytes& bytes, const LibraryHeader& header, Reach reach);
    SymbolCheck(const SymbolCheck&) = delete;
    SymbolCheck& operator=(const SymbolCheck&) = delete;
    ~SymbolCheck();

    void beginTable(SymbolTable table);
    // An entry the walk took, in table order; reach is the check's.
    template <Reach reach>
    [[gnu::always_inline]] void take(const SymbolEntry& entry) {
        Table& table = *table_;
        ++table.facts.entries;
        if (entry.CURRENTSYM >= lowestHeld_) table.nameStarts.add(entry.CURRENTSYM - header_.QHDRPOS);
        // Where the name ends at the file's end (or starts past it), or is as
        // long as the reader reads one, it may run past the end.
        const std::int64_t start = entry.CURRENTSYM - 1;
        if (start + static_cast<std::int64_t>(entry.name.size()) >= size_ || entry.name.size() >= WholeNameMost)
            pastTheEnd_ += runsPastTheEnd(start, entry.name.size()) ? 1 : 0;
        if constexpr (reach == Reach::Notes) note(entry.name, entry.listed);
    }
    // Whether the first entry of the table begun has zero FLAGS: then, the
    // walk having taken it alone, it is the table's end entry as well.
    // Throws what the bytes throw.
    bool firstEntryEnds();
    // The table begun ended at an entry whose FLAGS are zero (its first,
    // taken alone, or the one after the last taken), or the walk failed.
    void endTable();
    // A table that is its end entry alone, with an empty name: it names
    // nothing, and its entry was not taken.
    void endEmptyTable();
    void endTable(const PositionError& fault);

    // A table's facts, those listed counted where the check takes notes.
    const TableFacts& facts(SymbolTable table) const { return tables_[index(table)].facts; }
    // The library's size; one whose source cannot tell has nothing past its end.
    std::int64_t size() const { return size_; }
    // Once both tables have ended.
    Verdict verdict();

private:
    // The offsets from the library header at which the entries' names
    // start, 16-bit: held as they come, and past 65,536 of them counted at
    // each offset, so a long table takes no more room than a short one.
    class NameStarts {
    public:
        [[gnu::always_inline]] void add(std::int64_t offset) {
            if (!counts_.empty()) {
                ++counts_[static_cast<std::size_t>(offset - INT16_MIN)];
                return;
            }
            held_.push_back(static_cast<std::int16_t>(offset));
            if (held_.size() == CountedFrom) count();
        }
        // How many start in one of the ranges, which do not overlap.
        long within(const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) const;
        // Calls visit(offset, count) for each offset at which names start.
        template <class Visit>
        void forEachOffset(Visit&& visit) {
            if (counts_.empty()) {
                std::sort(held_.begin(), held_.end());
                for (std::size_t at = 0, next = 0; at < held_.size(); at = next) {
                    while (next < held_.size() && held_[next] == held_[at]) ++next;
                    visit(std::int64_t{held_[at]}, static_cast<long>(next - at));
                }
                return;
            }
            for (std::size_t at = 0; at < counts_.size(); ++at)
                if (counts_[at] > 0) visit(static_cast<std::int64_t>(at) + INT16_MIN, static_cast<long>(counts_[at]));
        }

    private:
        static constexpr std::size_t CountedFrom = std::size_t{1} << 16;
        void count();  // the held into counts_, from then on
        std::vector<std::int16_t> held_;
        std::vector<std::uint32_t> counts_;  // by offset - INT16_MIN
    };

    struct Table {
        std::int64_t start = 0;  // the file offset of the first entry
        std::int64_t end = 0;    // just after its end entry, or its last entry where it has none
        bool ended = true;       // at an end entry within the file, or where the walk failed
        std::optional<bool> firstEntryEnds;
        TableFacts facts;
        NameStarts nameStarts;
    };

    static std::size_t index(SymbolTable table) { return table == SymbolTable::Code ? 0 : 1; }

    // Whether no zero follows the name's start (a file offset) in the file.
    // The whole name tells, but for one of the most the reader reads, which
    // a zero further on may still close.
    bool runsPastTheEnd(std::int64_t start, std::size_t length);
    void note(std::string_view name, bool listed);
    long namesInTheHeaderOrATable();
    bool tablesOverlap() const;
    long namesTwiceInATable();

    LibraryBytes& bytes_;
    const LibraryHeader& header_;
    Reach reach_;
    Table tables_[2];
    Table* table_ = tables_;  // the table begun
    std::int64_t size_ = INT64_MAX;  // asked as the first table begins
    // The lowest position of a name held: for the damage alone, that of the
    // header or a table's start, below which no name points into them.
    std::int64_t lowestHeld_;
    std::optional<std::int64_t> lastZero_;  // the file offset of the last zero a name can reach, once asked
    long pastTheEnd_ = 0;
    bool beforeTheStart_ = false;
    bool pastTheLargest_ = false;
    long longNames_ = 0;
    long controlNames_ = 0;
};

struct LibraryFacts {
    std::int64_t size = 0;
    std::optional<std::int64_t> executableSize;
    EXEHDR EHDR;
    std::int64_t headerOffset = 0;  // the file offset of QBHDR
    bool valid = false;
    TableFacts code, data;  // where it is valid
    // A file that is not a library has one finding alone: notAQuickLibrary().
    Verdict verdict;
};

// What a checking walk calls before each read when nothing else is given.
struct NoFlush {
    void operator()() const {}
};

// Walks one table of a valid library: each entry the walk takes is taken by
// the check (of that reach), then visited, in table order, flush() called before each read.
// A table that is its end entry alone with an empty name holds no symbol:
// that entry is neither taken nor visited. What the walk throws is thrown
// once the check has been told.
template <SymbolCheck::Reach reach, class Visit, class Flush>
void walkChecked(TableWalk& walk, SymbolTable table, SymbolCheck& check, Visit& visit, Flush& flush) {
    // Inline in the walk's loop, as the visit would be alone.
    const auto take = [&](const SymbolEntry& entry) __attribute__((always_inline)) {
        check.take<reach>(entry);
        visit(entry);
    };
    check.beginTable(table);
    std::optional<SymbolEntry> withheld;  // an empty first name, until the table holds more than it
    try {
        flush();
        std::optional<SymbolEntry> entry = walk.next();  // the first, whatever its FLAGS
        if (entry && entry->name.empty()) {
            withheld = entry;
            flush();
            entry = walk.next();
            if (!entry && check.firstEntryEnds()) return check.endEmptyTable();
            take(*std::exchange(withheld, std::nullopt));
        }
        while (entry) {
            take(*entry);
            walk.forEachHeld(take);
            flush();
            entry = walk.next();
        }
    } catch (const PositionError& fault) {
        if (withheld) take(*withheld);
        check.endTable(fault);
        throw;
    }
    check.endTable();
}

// Walks the tables of a library's bytes, its header read, damage and notes
// checked. Throws what its bytes throw when they cannot be read, and
// std::bad_alloc.
LibraryFacts checkLibrary(LibraryBytes& bytes, const LibraryHeader& header);

}  // namespace tarsen::cli
