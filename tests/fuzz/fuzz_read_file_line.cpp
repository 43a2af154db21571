// Any bytes as a defaults file: ReadFileLine splits them as CR, CR LF and a
// lone LF end lines and character 26 ends the data, AtEndOfFile agrees with
// what is left, and the reader never crashes or reads past the file. The
// lines are compared with a plain model of those rules.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "console/Console.h"
#include "tests/fuzz/FuzzConsole.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/HostFiles.h"

namespace {

constexpr std::size_t LongestText = 32767;

using dos::test_support::errorOf;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    // No key is scripted: reading a file never waits for one.
    static dos::fuzz_support::FuzzConsole setup;
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    dos::test_support::writeHostFile(setup.drive / "TARSEN.DEF", data);
    dos::Console& console = *setup.console;
    console.OpenFile("TARSEN.DEF", 1, dos::FileMode::Input);

    const std::size_t end = std::min(data.find('\x1a'), data.size());
    std::size_t at = 0;
    for (;;) {
        if (console.AtEndOfFile(1) != (at >= end)) std::abort();
        if (at >= end) {
            if (errorOf([&] { console.ReadFileLine(1); }) != 62) std::abort();
            break;
        }
        const std::size_t stop = std::min(data.find_first_of("\r\n", at), end);
        const std::string expected = data.substr(at, stop - at);
        dos::Text line;
        const int failure = errorOf([&] { line = console.ReadFileLine(1); });
        if (expected.size() > LongestText) {
            if (failure != 14) std::abort();
            break;
        }
        if (failure != 0 || line != expected) std::abort();
        at = stop;
        if (at < end && data[at++] == '\r' && at < end && data[at] == '\n') ++at;
    }
    console.CloseFile(1);
    return 0;
}
