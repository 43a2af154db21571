#pragma once
// The DOS error number an action fails with, or 0 when it succeeds.

#include "console/machine/DosError.h"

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
