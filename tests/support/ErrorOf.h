#pragma once
// The DOS error number an action fails with, or 0 when it succeeds.

#include <ostream>

#include "console/machine/DosError.h"

namespace dos {

// A failed comparison of error numbers shows the numbers.
inline void PrintTo(ErrorNumber number, std::ostream* out) { *out << static_cast<int>(number); }

}  // namespace dos

namespace dos::test_support {

template <typename Action>
int errorOf(Action&& action) {
    try {
        action();
    } catch (const DosError& error) {
        return error.number();
    }
    return 0;
}

}  // namespace dos::test_support
