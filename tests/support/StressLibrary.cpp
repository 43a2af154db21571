#include "tests/support/StressLibrary.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tarsen::fixtures {

namespace {
constexpr int DistinctNames = 1'000;
constexpr std::size_t EntrySize = 8;
}  // namespace

std::string stressCodeName(int i) { return "PROCEDURE_" + std::to_string(i % DistinctNames); }

Bytes stressLibrary(int codeSymbols) {
    // The builder lays out the first thousand entries, one of each name; the
    // rest repeat them, before the table's end entry, the file's last bytes.
    const int built = std::min(codeSymbols, DistinctNames);
    std::vector<QlbSymbol> code;
    for (int i = 0; i < built; ++i) code.push_back(QlbSymbol{stressCodeName(i)});
    std::vector<QlbSymbol> data = symbols({"SCORES", "TABLE", "B$RUNTIME", "$HEAP"});
    QlbOptions options;
    options.entrySegment = 1'000;  // 16 KB of load image before the header, for the names
    options.tableOrder = TableOrder::DataFirst;
    options.names = NamePlace::BeforeHeader;
    options.shareNames = true;
    Bytes bytes = buildQlb(code, data, options);
    const std::size_t endEntry = bytes.size() - EntrySize;
    const Bytes once = bytes.substr(endEntry - static_cast<std::size_t>(built) * EntrySize, built * EntrySize);
    Bytes repeated;
    repeated.reserve(static_cast<std::size_t>(codeSymbols - built) * EntrySize);
    for (int left = codeSymbols - built; left > 0; left -= built)
        repeated.append(once, 0, static_cast<std::size_t>(std::min(left, built)) * EntrySize);
    bytes.insert(endEntry, repeated);
    return bytes;
}

}  // namespace tarsen::fixtures
