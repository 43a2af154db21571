#pragma once
// The first parallel printer: one byte stream for PRN and PrintToPrinter.

#include "console/FaultInjection.h"
#include "console/HostConfig.h"

namespace dos {

class Printer {
public:
    Printer(const HostConfig& config, FaultPlan& faults);
};

}  // namespace dos
