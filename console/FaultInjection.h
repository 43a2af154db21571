#pragma once
// Makes chosen host operations fail with a chosen errno, so that tests reach
// every error path without root or special hardware.

namespace dos {

class FaultPlan {
public:
};

}  // namespace dos
