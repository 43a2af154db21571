#include "tests/support/StressLibrary.h"

#include <string>
#include <vector>

namespace tarsen::fixtures {

std::string stressCodeName(int i) {
    constexpr int DistinctNames = 1'000;
    return "PROCEDURE_" + std::to_string(i % DistinctNames);
}

Bytes stressLibrary() {
    std::vector<QlbSymbol> code;
    code.reserve(StressCodeSymbols);
    for (int i = 0; i < StressCodeSymbols; ++i) code.push_back(QlbSymbol{stressCodeName(i)});
    std::vector<QlbSymbol> data = symbols({"SCORES", "TABLE", "B$RUNTIME", "$HEAP"});
    QlbOptions options;
    options.entrySegment = 1'000;  // 16 KB of load image before the header, for the names
    options.tableOrder = TableOrder::DataFirst;
    options.names = NamePlace::BeforeHeader;
    options.shareNames = true;
    return buildQlb(code, data, options);
}

}  // namespace tarsen::fixtures
