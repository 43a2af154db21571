// What archives made to exhaust memory cost the program: a member that
// declares a gibibyte is not read, and no nesting of members that unpack
// to more than they say makes it hold more than about 100 MB.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/RunTarsen.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/HostFiles.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

constexpr long MiBInKiB = 1024;

const Bytes Small = buildQlb(symbols({"SMALL"}), symbols({"D"}));

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
    return found;
}

TEST(ArchiveMemory, AMemberDeclaringAGibibyteIsNotRead) {
    const dos::test_support::TemporaryDirectory directory;
    MemberBytes big{"BIG.QLB", ""};
    big.zeros = std::uint64_t{1} << 30;
    writeFile(directory / "BIG.ZIP", writtenArchive(WrittenFormat::Zip, {big, {"OK.QLB", Small}}));
    const Finished run = runTarsen({"symbols", "BIG.ZIP"}, "C", directory.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "BIG.ZIP:OK.QLB: code SMALL\nBIG.ZIP:OK.QLB: data D\n");
    EXPECT_EQ(run.err, "tarsen: BIG.ZIP:BIG.QLB: larger than 64 MiB, not read\n");
    std::printf("a member declaring 1 GiB: peak %ld KiB\n", run.peakKiB);
    // Read, it would have taken 64 MiB.
    if (!UnderAddressSanitizer) {
        EXPECT_LT(run.peakKiB, 32 * MiBInKiB);
    }
}

TEST(ArchiveMemory, NoNestingOfMembersThatUnpackToMoreThanTheySayHoldsMoreThanAbout100MB) {
    // Ten ZIPs, each holding the next and LIE.QLB: 70 MiB of zeros that
    // say they are 1,000 bytes, each found too large only while read.
    Bytes archive;
    for (int level = 10; level >= 1; --level) {
        MemberBytes lie{"LIE.QLB", ""};
        lie.zeros = std::uint64_t{70} << 20;
        std::vector<MemberBytes> members{lie, {"OK.QLB", Small}};
        if (!archive.empty()) members.push_back({"N.ZIP", archive});
        archive = zipDeclaringSize(writtenArchive(WrittenFormat::Zip, members), "LIE.QLB", 1000);
    }
    const dos::test_support::TemporaryDirectory directory;
    writeFile(directory / "BOMB.ZIP", archive);
    const Finished run = runTarsen({"find", "SMALL", "BOMB.ZIP"}, "C", directory.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(count(run.out, ":OK.QLB: code SMALL\n"), 8u) << run.out;
    EXPECT_EQ(count(run.err, ":LIE.QLB: larger than 64 MiB, not read\n"), 8u) << run.err;
    EXPECT_EQ(count(run.err, ":N.ZIP: more than 8 archives deep, not read\n"), 1u) << run.err;
    std::printf("ten nested ZIPs of members unpacking to 70 MiB: peak %ld KiB\n", run.peakKiB);
    if (!UnderAddressSanitizer) {
        EXPECT_LT(run.peakKiB, 100 * MiBInKiB);
    }
}

TEST(ArchiveMemory, ANestOf65536MembersDeclaring2GiBIsRefusedMemberByMemberInOrder) {
    const dos::test_support::TemporaryDirectory directory;
    writeFile(directory / "BOMB.ZIP", zipNestDeclaringGibibytes(Small, 4, 16));
    std::string expected;
    const auto numbered = [](char letter, int number) {
        return letter + std::string(number < 10 ? "0" : "") + std::to_string(number);
    };
    for (int b = 0; b < 16; ++b)
        for (int c = 0; c < 16; ++c)
            for (int d = 0; d < 16; ++d)
                for (int m = 0; m < 16; ++m)
                    expected += "tarsen: BOMB.ZIP:" + numbered('B', b) + ".ZIP:" + numbered('C', c) + ".ZIP:" +
                                numbered('D', d) + ".ZIP:" + numbered('M', m) + ".QLB: larger than 64 MiB, not read\n";
    const Finished run = runTarsen({"find", "*", "BOMB.ZIP"}, "C", directory.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err == expected) << run.err.substr(0, 400);
}

}  // namespace
}  // namespace tarsen::fixtures
