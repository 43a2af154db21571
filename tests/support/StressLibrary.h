#pragma once
// The stress library of the benchmarks: 100,000 code symbols (or as many as
// asked). The tables' starts and every name must lie within 32 KB of the
// header: the small data table comes first, the code table starts right
// after it and runs on far beyond, and the names, shared among the entries,
// lie before the header.

#include <string>

#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {

inline constexpr int StressCodeSymbols = 100'000;

// The name of code symbol i: a thousand names, shared.
std::string stressCodeName(int i);

Bytes stressLibrary(int codeSymbols = StressCodeSymbols);

}  // namespace tarsen::fixtures
