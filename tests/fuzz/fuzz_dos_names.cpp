// The DOS view of any set of host names: every name gets a DOS name that is a
// valid 8.3 name, no two alike, each reached by its DOS name and its host name.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "console/files/DosNames.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::set<std::string> unique;
    std::string name;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n' || data[i] == '/' || data[i] == 0) {
            if (!name.empty() && name != "." && name != "..") unique.insert(name);
            name.clear();
        } else {
            name += static_cast<char>(data[i]);
        }
    }
    const dos::names::DirectoryNames view(std::vector<std::string>(unique.begin(), unique.end()));
    std::set<std::string> seen;
    std::string previousKey;
    for (const auto& entry : view.names()) {
        if (!seen.insert(entry.dos).second) std::abort();
        if (!dos::names::parseShortName(entry.dos)) std::abort();
        if (dos::names::isDeviceBase(entry.dos)) std::abort();
        if (view.match(entry.dos) != &entry) std::abort();
        if (view.withHostName(entry.host) != &entry) std::abort();
        const auto* byHost = view.match(entry.host);
        if (byHost == nullptr) std::abort();
        if (!dos::names::matchesPattern(entry.base, entry.extension, "*.*")) std::abort();
    }
    return 0;
}
