#include "cli/LibraryCheck.h"

#include <algorithm>
#include <climits>

#include "cli/LibraryDigest.h"

namespace tarsen::cli {

namespace {

constexpr std::int64_t PageSize = 512;
// A name starts at a 16-bit signed offset from the library header.
constexpr std::int64_t NamesBefore = 32768;

// "1 name runs", "2 names run".
std::string counted(long count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The size the executable header gives, where the signature "MZ" (or "ZM")
// is there: whole pages, the last one holding its byte count (0: all 512).
std::optional<std::int64_t> executableSize(const EXEHDR& EHDR) {
    if (EHDR.SIGNATURE != ('M' | 'Z' << 8) && EHDR.SIGNATURE != ('Z' | 'M' << 8)) return std::nullopt;
    if (EHDR.PAGES == 0) return 0;
    return (EHDR.PAGES - 1) * PageSize + (EHDR.LASTPAGE == 0 ? PageSize : EHDR.LASTPAGE);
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

class Check {
public:
    explicit Check(LibraryFile& library) : library_(library), header_(library.header()) {}

    void run(LibraryFacts& facts) {
        TableWalk code = library_.walk(SymbolTable::Code);
        const bool codeEnded = walk(code, header_.QHDR.SYMSTART, facts.code);
        TableWalk data(std::move(code), SymbolTable::Data);  // the names read once
        const bool dataEnded = walk(data, header_.QHDR.DATSTART, facts.data);

        facts.size = size();
        std::vector<std::string>& problems = facts.problems;
        if (!facts.executableSize) problems.push_back("no executable signature");
        if (facts.executableSize && facts.size < *facts.executableSize)
            problems.push_back("shorter than its executable header says (" + std::to_string(facts.size) + " of " +
                               std::to_string(*facts.executableSize) + " bytes)");
        if (!codeEnded) problems.push_back("the code table has no end before the end of the file");
        if (!dataEnded) problems.push_back("the data table has no end before the end of the file");
        if (pastTheEnd_ > 0)
            problems.push_back(counted(pastTheEnd_, "name runs past the end of the file",
                                       "names run past the end of the file"));
        if (unclosed_ > 0)
            problems.push_back(counted(unclosed_, "name has no closing zero within 40 bytes",
                                       "names have no closing zero within 40 bytes"));
        if (beforeTheStart_) problems.push_back("a table or a name lies before the start of the file");
        if (pastTheLargest_) problems.push_back("a table runs past the largest position a library has");
    }

private:
    // Walks one table into its facts. False when the walk ended at the end
    // of the file rather than at an entry whose FLAGS are zero; a walk cut
    // short by a position no library has ends neither way.
    bool walk(TableWalk& walk, std::int16_t start, TableFacts& facts) {
        const std::int64_t first = header_.QHDRPOS + start;  // its position
        facts.offset = first - 1;
        const auto take = [&](const SymbolEntry& entry) {
            ++facts.entries;
            if (entry.listed) ++facts.listed;
            if (runsPastTheEnd(entry)) ++pastTheEnd_;
            // Whole names: one of 40 bytes or more had 40 there, none zero.
            if (entry.name.size() >= NameReadSize) ++unclosed_;
        };
        try {
            for (;;) {
                walk.forEachHeld(take);
                const std::optional<SymbolEntry> entry = walk.next();
                if (!entry) break;
                take(*entry);
            }
        } catch (const PositionError& fault) {
            (fault.where() == PositionError::Where::BeforeTheStart ? beforeTheStart_ : pastTheLargest_) = true;
            return true;
        }
        // The entry that ended the table follows the last one taken; its
        // FLAGS, its first two bytes, were read as zeros past the file's end.
        const std::int64_t endEntry = first - 1 + SymbolEntrySize * facts.entries;
        return endEntry + 2 <= size();
    }

    // A source that cannot tell its size: nothing lies past its end.
    std::int64_t size() {
        if (!size_) size_ = library_.bytes().size().value_or(INT64_MAX);
        return *size_;
    }

    // Whether no zero follows the name's start in the file. The whole name
    // tells, but for one of the most the reader reads, which a zero further
    // on may still close.
    bool runsPastTheEnd(const SymbolEntry& entry) {
        const std::int64_t start = entry.CURRENTSYM - 1;
        const auto length = static_cast<std::int64_t>(entry.name.size());
        if (start >= size() || start + length == size()) return true;
        if (entry.name.size() < WholeNameMost) return false;  // its zero is there
        if (!lastZero_)
            lastZero_ =
                lastZeroFrom(library_.bytes(), std::max<std::int64_t>(0, header_.QHDRPOS - 1 - NamesBefore), size());
        return start > *lastZero_;
    }

    LibraryFile& library_;
    const LibraryHeader& header_;
    std::optional<std::int64_t> size_;
    std::optional<std::int64_t> lastZero_;  // the file offset of the last zero a name can reach, once asked
    long pastTheEnd_ = 0;
    long unclosed_ = 0;
    bool beforeTheStart_ = false;
    bool pastTheLargest_ = false;
};

}  // namespace

LibraryFacts checkLibrary(LibraryFile& library) {
    if (const LibraryDigest* digest = library.digest()) return digest->facts();
    const LibraryHeader& header = library.header();
    LibraryFacts facts;
    facts.executableSize = executableSize(header.EHDR);
    facts.EHDR = header.EHDR;
    facts.headerOffset = header.QHDRPOS - 1;
    facts.valid = header.valid();
    if (facts.valid) {
        Check(library).run(facts);
    } else {
        facts.size = library.bytes().size().value_or(0);
        facts.problems.push_back(NotAQuickLibrary);
    }
    return facts;
}

}  // namespace tarsen::cli
