#pragma once
// The procedures a BASIC program needs from libraries: those its sources
// declare or call and none of them defines, each by the name a library holds
// it under (the ALIAS text where a DECLARE gives one), once, in the order
// first met. Names are BASIC's: a to z in any letter case.

#include <optional>
#include <string>
#include <vector>

#include "cli/BasicNames.h"
#include "cli/BasicSource.h"

namespace tarsen::cli {

class NeededProcedures {
public:
    // The statements of the sources, in the order they stand (an included
    // file's where the metacommand stands). Included is not theirs.
    void add(const BasicStatement& statement);

    // Once every source is added.
    std::vector<std::string> needed() const;

private:
    BasicNames used_;     // declared or called, in the order first met
    BasicNames defined_;
    BasicNames declared_;
    // The ALIAS text of each name's first DECLARE, by its index in declared_.
    std::vector<std::optional<std::string>> aliases_;
};

}  // namespace tarsen::cli
