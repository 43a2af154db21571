#pragma once
// Drives, DOS paths and the 8.3 view of host directories.

#include "console/FaultInjection.h"
#include "console/Text.h"
#include "console/HostConfig.h"

namespace dos {

class DosFileSystem {
public:
    DosFileSystem(const HostConfig& config, FaultPlan& faults);

    // The whole content of an existing file, by its DOS name (53, 76, 64, 68, 75, ...).
    Text readWholeFile(const Text& dosPath);
};

}  // namespace dos
