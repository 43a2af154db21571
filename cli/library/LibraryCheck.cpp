#include "cli/library/LibraryCheck.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

constexpr std::int64_t PageSize = 512;
constexpr std::int64_t LibraryHeaderSize = 12;  // a QBHDR
// A name starts at a 16-bit signed offset from the library header.
constexpr std::int64_t NamesBefore = 32768;
constexpr std::int64_t NamesAfter = 32767;

constexpr const char* LongName = "name of 40 bytes or more (the full-screen listing shows it as a blank line)";
constexpr const char* LongNames = "names of 40 bytes or more (the full-screen listing shows them as blank lines)";

// "1 name runs", "2 names run".
std::string counted(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The file offset of the last zero byte from offset from on, or from - 1
// where there is none: a name starting after it has no closing zero.
std::int64_t lastZeroFrom(LibraryBytes& library, std::int64_t from, std::int64_t size) {
    constexpr std::int64_t PieceSize = 4096;
    char piece[PieceSize];
    for (std::int64_t end = size; end > from;) {
        const std::int64_t start = std::max(from, end - PieceSize);
        const std::size_t got =
            library.readBytes(start + 1, std::span<char>(piece, static_cast<std::size_t>(end - start)));
        for (std::size_t at = got; at-- > 0;)
            if (piece[at] == '\0') return start + static_cast<std::int64_t>(at);
        end = start;
    }
    return from - 1;
}

// A byte no linker writes into a name: below 32, or DEL.
bool isControlByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
}

// FNV-1a over the name in capitals (a to z): names equal as find compares
// them hash alike.
std::size_t hashInCapitals(std::string_view name) {
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : name) hash = (hash ^ static_cast<unsigned char>(dos::capital(c))) * 1099511628211u;
    return static_cast<std::size_t>(hash);
}

// Appends the findings' words to line, each after "; " (but the line's
// first) and before.
std::string joined(std::string line, const std::vector<Finding>& findings, std::string_view before) {
    for (const Finding& finding : findings) {
        if (!line.empty()) line += "; ";
        line += before;
        line += finding.text;
    }
    return line;
}

}  // namespace

std::string joinedWords(const std::vector<Finding>& findings) { return joined("", findings, ""); }

std::string verdictLine(const Verdict& verdict) {
    if (verdict.damage.empty() && verdict.notes.empty()) return "ok";
    return joined(joinedWords(verdict.damage), verdict.notes, "note: ");
}

std::string damagedSentence(const std::vector<Finding>& damage) { return "damaged: " + joinedWords(damage); }

Finding notAQuickLibrary() { return {"not-a-library", NotAQuickLibrary}; }

std::optional<std::int64_t> executableSize(const EXEHDR& EHDR) {
    if (EHDR.SIGNATURE != ('M' | 'Z' << 8) && EHDR.SIGNATURE != ('Z' | 'M' << 8)) return std::nullopt;
    if (EHDR.PAGES == 0) return 0;
    return (EHDR.PAGES - 1) * PageSize + (EHDR.LASTPAGE == 0 ? PageSize : EHDR.LASTPAGE);
}

long SymbolCheck::NameStarts::within(const std::vector<std::pair<std::int64_t, std::int64_t>>& ranges) const {
    long count = 0;
    for (const std::int16_t offset : held_)
        for (const auto& [from, to] : ranges)
            if (offset >= from && offset < to) ++count;
    if (counts_.empty()) return count;
    for (const auto& [from, to] : ranges)
        for (std::int64_t offset = std::max<std::int64_t>(from, INT16_MIN);
             offset < std::min<std::int64_t>(to, INT16_MAX + 1); ++offset)
            count += counts_[static_cast<std::size_t>(offset - INT16_MIN)];
    return count;
}

void SymbolCheck::NameStarts::count() {
    counts_.assign(std::size_t{1} << 16, 0);
    for (const std::int16_t offset : held_) ++counts_[static_cast<std::size_t>(offset - INT16_MIN)];
    held_ = {};
}

SymbolCheck::SymbolCheck(LibraryBytes& bytes, const LibraryHeader& header, Reach reach)
    : bytes_(bytes),
      header_(header),
      reach_(reach),
      lowestHeld_(reach == Reach::Notes ? INT64_MIN
                                        : header.QHDRPOS + std::min({std::int16_t{0}, header.QHDR.SYMSTART,
                                                                     header.QHDR.DATSTART})) {}

SymbolCheck::~SymbolCheck() = default;

void SymbolCheck::beginTable(SymbolTable table) {
    if (table == SymbolTable::Code) size_ = bytes_.size().value_or(INT64_MAX);
    table_ = &tables_[index(table)];
    Table& begun = *table_;
    begun.start = header_.QHDRPOS - 1 + (table == SymbolTable::Code ? header_.QHDR.SYMSTART : header_.QHDR.DATSTART);
    begun.facts.offset = begun.start;
}

bool SymbolCheck::firstEntryEnds() {
    Table& table = *table_;
    if (!table.firstEntryEnds) {
        char entry[SymbolEntrySize];
        bytes_.readRecord(table.start + 1, entry);
        table.firstEntryEnds = field16(entry, 0) == 0;
    }
    return *table.firstEntryEnds;
}

// The entry that ended the table is its first, or follows the last one
// taken; where its FLAGS, its first two bytes, were read as zeros past the
// file's end, the table has no end.
void SymbolCheck::endTable() {
    Table& table = *table_;
    const bool alone = table.facts.entries == 1 && firstEntryEnds();
    const std::int64_t endEntry = alone ? table.start : table.start + SymbolEntrySize * table.facts.entries;
    table.ended = endEntry + 2 <= size();
    table.end = endEntry + SymbolEntrySize;
}

void SymbolCheck::endEmptyTable() {
    Table& table = *table_;
    table.ended = table.start + 2 <= size();
    table.end = table.start + SymbolEntrySize;
}

// A walk cut short by a position no library has ends neither way.
void SymbolCheck::endTable(const PositionError& fault) {
    Table& table = *table_;
    (fault.where() == PositionError::Where::BeforeTheStart ? beforeTheStart_ : pastTheLargest_) = true;
    table.end = table.start + SymbolEntrySize * table.facts.entries;
}

bool SymbolCheck::runsPastTheEnd(std::int64_t start, std::size_t length) {
    if (start >= size_ || start + static_cast<std::int64_t>(length) == size_) return true;
    if (length < WholeNameMost) return false;  // its zero is there
    if (!lastZero_)
        lastZero_ = lastZeroFrom(bytes_, std::max<std::int64_t>(0, header_.QHDRPOS - 1 - NamesBefore), size());
    return start > *lastZero_;
}

void SymbolCheck::note(std::string_view name, bool listed) {
    if (listed) ++table_->facts.listed;
    if (name.size() >= NameReadSize) ++longNames_;
    if (std::any_of(name.begin(), name.end(), isControlByte)) ++controlNames_;
}

// The names of a table, one for each offset names start at, are compared
// in the bytes any name can lie in (from NamesBefore before the header to
// WholeNameMost after the last place one can start), read once.
long SymbolCheck::namesTwiceInATable() {
    const std::int64_t header = header_.QHDRPOS - 1;
    const std::int64_t start = std::max<std::int64_t>(0, header - NamesBefore);
    const std::int64_t end = std::min<std::int64_t>(header + NamesAfter + WholeNameMost, size());
    if (end <= start) return 0;
    std::string bytes(static_cast<std::size_t>(end - start), '\0');
    bytes.resize(bytes_.readBytes(start + 1, bytes));
    // The whole name at an offset from the header: to its zero, as far as
    // the reader reads one.
    const auto nameAt = [&](std::int64_t offset) {
        const std::int64_t at = header + offset - start;
        if (at < 0 || at >= static_cast<std::int64_t>(bytes.size())) return std::string_view();
        const std::string_view rest =
            std::string_view(bytes).substr(static_cast<std::size_t>(at)).substr(0, WholeNameMost);
        return rest.substr(0, rest.find('\0'));
    };
    struct Held {
        std::size_t hash;
        std::string_view name;
        long entries;
    };
    long repeated = 0;
    std::vector<Held> names;
    for (Table& table : tables_) {
        names.clear();
        table.nameStarts.forEachOffset([&](std::int64_t offset, long entries) {
            // A name that starts past the file's end is damage, no name to compare.
            if (header + offset >= size()) return;
            const std::string_view name = nameAt(offset);
            names.push_back({hashInCapitals(name), name, entries});
        });
        std::sort(names.begin(), names.end(), [](const Held& a, const Held& b) { return a.hash < b.hash; });
        // Among the names of one hash, each not yet counted gathers those equal to it.
        for (std::size_t at = 0, next = 0; at < names.size(); at = next) {
            while (next < names.size() && names[next].hash == names[at].hash) ++next;
            for (std::size_t one = at; one < next; ++one) {
                if (names[one].entries == 0) continue;
                long entries = std::exchange(names[one].entries, 0);
                for (std::size_t other = one + 1; other < next; ++other)
                    if (dos::sameIgnoringCase(names[one].name, names[other].name))
                        entries += std::exchange(names[other].entries, 0);
                if (entries > 1) ++repeated;
            }
        }
    }
    return repeated;
}

// The header and the tables' entries (their end entries among them) as
// they lie in the file, as offsets from the header, merged where they
// overlap.
long SymbolCheck::namesInTheHeaderOrATable() {
    const std::int64_t header = header_.QHDRPOS - 1;
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges{{0, LibraryHeaderSize}};
    for (const Table& table : tables_)
        if (std::min(table.end, size()) > table.start)
            ranges.emplace_back(table.start - header, std::min(table.end, size()) - header);
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<std::int64_t, std::int64_t>> merged;
    for (const auto& range : ranges) {
        if (!merged.empty() && range.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    return tables_[0].nameStarts.within(merged) + tables_[1].nameStarts.within(merged);
}

// The same table twice counts: its entries are the other's.
bool SymbolCheck::tablesOverlap() const {
    const Table& code = tables_[0];
    const Table& data = tables_[1];
    return std::max(code.start, data.start) < std::min(code.end, data.end);
}

Verdict SymbolCheck::verdict() {
    Verdict verdict;
    std::vector<Finding>& damage = verdict.damage;
    const std::optional<std::int64_t> declared = executableSize(header_.EHDR);
    if (!declared) damage.push_back({"no-signature", "no executable signature"});
    if (declared && size() < *declared)
        damage.push_back({"shorter-than-header", "shorter than its executable header says (" + std::to_string(size()) +
                                                     " of " + std::to_string(*declared) + " bytes)"});
    if (!tables_[0].ended)
        damage.push_back({"code-table-no-end", "the code table has no end before the end of the file"});
    if (!tables_[1].ended)
        damage.push_back({"data-table-no-end", "the data table has no end before the end of the file"});
    if (pastTheEnd_ > 0)
        damage.push_back({"names-past-end", counted(pastTheEnd_, "name runs past the end of the file",
                                                    "names run past the end of the file")});
    if (beforeTheStart_)
        damage.push_back({"before-file-start", "a table or a name lies before the start of the file"});
    if (pastTheLargest_)
        damage.push_back({"past-largest-position", "a table runs past the largest position a library has"});
    if (const long inside = namesInTheHeaderOrATable(); inside > 0)
        damage.push_back({"names-in-header-or-table", counted(inside, "name points into the header or a table",
                                                              "names point into the header or a table")});
    if (tablesOverlap()) damage.push_back({"tables-overlap", "the code and data tables overlap"});
    if (reach_ == Reach::Damage) return verdict;

    std::vector<Finding>& notes = verdict.notes;
    if (longNames_ > 0)
        notes.push_back({"long-names", counted(longNames_, LongName, LongNames)});
    if (const long repeated = namesTwiceInATable(); repeated > 0)
        notes.push_back({"repeated-names",
                         counted(repeated, "name appears twice in one table", "names appear twice in one table")});
    if (controlNames_ > 0)
        notes.push_back(
            {"control-bytes", counted(controlNames_, "name holds control bytes", "names hold control bytes")});
    return verdict;
}

LibraryFacts checkLibrary(LibraryBytes& bytes, const LibraryHeader& header) {
    LibraryFacts facts;
    facts.executableSize = executableSize(header.EHDR);
    facts.EHDR = header.EHDR;
    facts.headerOffset = header.QHDRPOS - 1;
    facts.valid = header.valid();
    if (!facts.valid) {
        facts.size = bytes.size().value_or(0);
        facts.verdict.damage.push_back(notAQuickLibrary());
        return facts;
    }
    SymbolCheck check(bytes, header, SymbolCheck::Reach::Notes);
    const auto nothing = [](const SymbolEntry&) {};
    NoFlush noFlush;
    // A table that leads to a position no library has is told; the other
    // is still walked.
    TableWalk code(bytes, header, SymbolTable::Code, NameReach::Whole);
    try {
        walkChecked<SymbolCheck::Reach::Notes>(code, SymbolTable::Code, check, nothing, noFlush);
    } catch (const PositionError&) {
    }
    TableWalk data(std::move(code), SymbolTable::Data);  // the names read once
    try {
        walkChecked<SymbolCheck::Reach::Notes>(data, SymbolTable::Data, check, nothing, noFlush);
    } catch (const PositionError&) {
    }
    facts.code = check.facts(SymbolTable::Code);
    facts.data = check.facts(SymbolTable::Data);
    facts.verdict = check.verdict();
    facts.size = check.size();
    return facts;
}

}  // namespace tarsen::cli
