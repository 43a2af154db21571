#pragma once
// Makes chosen host operations fail with a chosen errno, so that tests reach
// every error path (a full disk, a printer that stops answering) without root
// or special hardware. The host layer asks the plan before each host call.

#include <map>

namespace dos {

enum class HostOperation {
    Open,
    Read,
    Write,
    Close,
    Sync,
    Truncate,
    Lock,
    Permissions,
    Rename,
    Delete,
    Status,
    Access,
    ReadDirectory,
    FreeSpace,
    PrinterWrite,
    Pipe,
    Spawn,
};

class FaultPlan {
public:
    // The nth call of the operation from now on (1 = the next one) fails with
    // errnoValue, and so do the (times - 1) calls after it; times 0: every one.
    void failOn(HostOperation operation, int nth, int errnoValue, int times = 1) {
        faults_[operation] = Fault{nth, errnoValue, times};
    }
    void clear() { faults_.clear(); }

    // The errno the coming call must fail with, or 0 to go ahead.
    int check(HostOperation operation) {
        const auto found = faults_.find(operation);
        if (found == faults_.end()) return 0;
        Fault& fault = found->second;
        if (--fault.callsBefore > 0) return 0;
        const int errnoValue = fault.errnoValue;
        if (fault.times != 0 && --fault.times == 0) faults_.erase(found);
        return errnoValue;
    }

private:
    struct Fault {
        int callsBefore;
        int errnoValue;
        int times;
    };
    std::map<HostOperation, Fault> faults_;
};

}  // namespace dos
