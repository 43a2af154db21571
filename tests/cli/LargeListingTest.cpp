// A library of ten million entries through the commands: JSON is written as
// the entries come, so its memory is the text form's, not the size of the
// listing.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/RunTarsen.h"
#include "tests/support/HostFiles.h"
#include "tests/support/StressLibrary.h"

namespace tarsen::fixtures {
namespace {

constexpr int Entries = 10'000'000;
// What the JSON form may hold beyond the text form's peak.
constexpr long AllowanceKiB = 4 * 1024;

TEST(LargeListing, JsonHoldsNoMoreMemoryThanText) {
    if (UnderAddressSanitizer) GTEST_SKIP() << "peak memory means nothing under the sanitizers";
    const dos::test_support::TemporaryDirectory directory;
    writeFile(directory / "HUGE.QLB", stressLibrary(Entries));
    RunSetting discarded;
    discarded.discardOutput = true;
    const auto peakOf = [&](const std::vector<std::string>& args) {
        const Finished run = runTarsen(args, "C", directory.path(), discarded);
        EXPECT_EQ(run.status, 0) << args[0] << run.err;
        return run.peakKiB;
    };
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"symbols", "HUGE.QLB"}, std::vector<std::string>{"find", "procedure_*", "HUGE.QLB"}}) {
        std::vector<std::string> json = command;
        json.insert(json.begin() + 1, "--json");
        const long text = peakOf(command), asJson = peakOf(json);
        std::printf("%s of %d entries: peak %ld KiB as text, %ld KiB as JSON\n", command[0].c_str(), Entries, text,
                    asJson);
        EXPECT_LE(asJson, text + AllowanceKiB) << command[0];
    }
}

}  // namespace
}  // namespace tarsen::fixtures
