// The walk of an archive on its own, with limits small enough that tiny
// archives need what large ones do: passes again for the members there was
// no room to hold, nested archives read as they come out of their outer one,
// the depth's limit; and the held bytes it keeps members in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/ArchiveWalk.h"
#include "cli/HeldBytes.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

using cli::ArchiveLimits;
using cli::HeldBytes;
using cli::MemoryBudget;

Bytes bytesOf(const HeldBytes& held) {
    Bytes bytes(static_cast<std::size_t>(held.size()), '\0');
    EXPECT_EQ(held.copy(0, bytes), bytes.size());
    return bytes;
}

struct Heard {
    std::string path;
    Bytes bytes;  // a library's; a failure's sentence
    bool failed;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << (heard.failed ? "failed " : "library ") << heard.path << " (" << heard.bytes.size() << " bytes)";
}

class Recorder final : public cli::ArchiveVisitor {
public:
    explicit Recorder(const MemoryBudget& budget) : budget_(budget) {}
    void library(const std::string& path, const HeldBytes& bytes) override {
        heard.push_back({path, bytesOf(bytes), false});
        leastLeft = std::min(leastLeft, budget_.left());
    }
    void failed(const std::string& path, const std::string& sentence) override {
        heard.push_back({path, sentence, true});
    }
    std::vector<Heard> heard;
    std::size_t leastLeft = SIZE_MAX;

private:
    const MemoryBudget& budget_;
};

// Held bytes as an archive, counting how often it is opened.
class CountedArchive final : public cli::ArchiveOrigin {
public:
    explicit CountedArchive(const Bytes& bytes) : ArchiveOrigin(1) { held_.append(bytes); }
    std::unique_ptr<cli::ArchiveReader> open() const override {
        ++opened;
        return std::make_unique<cli::ArchiveReader>(held_, 1);
    }
    mutable int opened = 0;

private:
    HeldBytes held_;
};

struct Walked {
    std::vector<Heard> heard;
    int opened;
    std::size_t leastLeft;
};

Walked walk(const Bytes& archive, const ArchiveLimits& limits) {
    CountedArchive origin(archive);
    MemoryBudget budget(limits.heldMost);
    Recorder recorder(budget);
    cli::walkArchive(origin, "A", recorder, budget, limits);
    EXPECT_EQ(budget.left(), limits.heldMost) << "every claim released";
    return {recorder.heard, origin.opened, recorder.leastLeft};
}

// A library size bytes long, ending in bytes no compression shrinks.
Bytes libraryOf(const std::string& name, std::size_t size) {
    Bytes bytes = buildQlb(symbols({name}), symbols({"D"}));
    std::uint32_t noise = static_cast<std::uint32_t>(size);
    while (bytes.size() < size) {
        noise = noise * 1664525 + 1013904223;
        bytes += static_cast<char>(noise >> 24);
    }
    return bytes;
}

TEST(ArchiveWalk, HoldsWhatFitsAndPassesAgainForTheRestInByteOrder) {
    // Ten libraries of 2 KiB in reverse order, room for two at a time.
    std::vector<MemberBytes> members;
    std::vector<Heard> expected;
    for (char letter = 'J'; letter >= 'A'; --letter) {
        const std::string name = std::string(1, letter) + ".QLB";
        members.push_back({name, libraryOf(name, 2048)});
        expected.insert(expected.begin(), Heard{"A:" + name, members.back().bytes, false});
    }
    ArchiveLimits limits;
    limits.heldMost = 4096;
    for (const WrittenFilter filter : {WrittenFilter::None, WrittenFilter::Gzip}) {
        const Walked walked = walk(writtenArchive(WrittenFormat::Tar, members, filter), limits);
        EXPECT_EQ(walked.heard, expected);
        // The first pass holds the last two in the archive (A and B come first
        // in order); every later pass reads one and holds what fits after it.
        EXPECT_GT(walked.opened, 2);
        EXPECT_LE(walked.opened, 10);
    }
    // Room for all: one pass.
    limits.heldMost = 1 << 20;
    EXPECT_EQ(walk(writtenArchive(WrittenFormat::Tar, members), limits).opened, 1);
}

TEST(ArchiveWalk, ReadsALibraryLargerThanTheRoomAloneUpToItsLimit) {
    const Bytes big = libraryOf("BIG", 20000), small = libraryOf("SMALL", 1000);
    ArchiveLimits limits;
    limits.heldMost = 4096;
    limits.libraryMost = 30000;
    const Walked walked =
        walk(writtenArchive(WrittenFormat::Zip, {{"S.QLB", small}, {"B.QLB", big}, {"X.QLB", libraryOf("X", 40000)}}),
             limits);
    EXPECT_EQ(walked.heard, (std::vector<Heard>{{"A:B.QLB", big, false},
                                                {"A:S.QLB", small, false},
                                                {"A:X.QLB", "larger than 64 MiB, not read", true}}));
    EXPECT_GE(walked.leastLeft, 0u);
}

TEST(ArchiveWalk, ReadsANestedArchiveTooLargeToHoldAsItComes) {
    // A ZIP of 6 KiB of libraries inside a tar, room for 4 KiB: read out of the tar.
    const Bytes inner = writtenArchive(WrittenFormat::Zip, {{"Z.QLB", libraryOf("Z", 3000)}, {"Y.QLB", libraryOf("Y", 3000)}});
    ArchiveLimits limits;
    limits.heldMost = 4096;
    ASSERT_GT(inner.size(), limits.heldMost);
    const Bytes before = libraryOf("BEFORE", 500), after = libraryOf("AFTER", 500);
    const Walked walked = walk(
        writtenArchive(WrittenFormat::Tar, {{"M.QLB", after}, {"I.ZIP", inner}, {"I.QLB", before}}), limits);
    ASSERT_EQ(walked.heard.size(), 4u);
    EXPECT_EQ(walked.heard[0], (Heard{"A:I.QLB", before, false}));
    EXPECT_EQ(walked.heard[1].path, "A:I.ZIP:Y.QLB");
    EXPECT_EQ(walked.heard[2].path, "A:I.ZIP:Z.QLB");
    EXPECT_EQ(walked.heard[3], (Heard{"A:M.QLB", after, false}));
}

TEST(ArchiveWalk, NamesTheArchivesPastItsDepthAndSkipsThem) {
    Bytes archive = writtenArchive(WrittenFormat::Zip, {{"L.QLB", libraryOf("L3", 100)}});
    archive = writtenArchive(WrittenFormat::Zip, {{"L.QLB", libraryOf("L2", 100)}, {"N.ZIP", archive}});
    archive = writtenArchive(WrittenFormat::Zip, {{"L.QLB", libraryOf("L1", 100)}, {"N.ZIP", archive}});
    ArchiveLimits limits;
    limits.depthMost = 2;
    const Walked walked = walk(archive, limits);
    ASSERT_EQ(walked.heard.size(), 3u);
    EXPECT_EQ(walked.heard[0].path, "A:L.QLB");
    EXPECT_EQ(walked.heard[1].path, "A:N.ZIP:L.QLB");
    EXPECT_EQ(walked.heard[2], (Heard{"A:N.ZIP:N.ZIP", "more than 8 archives deep, not read", true}));
}

TEST(ArchiveWalk, TellsTheDamageAfterTheLibrariesReadBeforeIt) {
    // A tar whose end is a block of rubbish where the next header would be.
    Bytes tar = writtenArchive(WrittenFormat::Tar, {{"B.QLB", libraryOf("B", 600)}, {"A.QLB", libraryOf("A", 600)}});
    tar.replace(tar.size() - 1024, 1024, Bytes(512, 'x'));
    const Walked walked = walk(tar, ArchiveLimits{});
    ASSERT_EQ(walked.heard.size(), 3u) << testing::PrintToString(walked.heard);
    EXPECT_EQ(walked.heard[0].path, "A:A.QLB");
    EXPECT_EQ(walked.heard[1].path, "A:B.QLB");
    EXPECT_TRUE(walked.heard[2].failed);
    EXPECT_EQ(walked.heard[2].path, "A");
    EXPECT_TRUE(walked.heard[2].bytes.starts_with("damaged archive (")) << walked.heard[2].bytes;
}

TEST(HeldBytes, GrowsInPiecesWithinItsBudgetAndGivesItBack) {
    MemoryBudget budget(3 << 20);
    Bytes expected;
    {
        HeldBytes held(&budget);
        // Blocks of an unknown size: pieces of 64 KiB that double up to 1 MiB.
        for (int block = 0; block < 40; ++block) {
            const Bytes piece(50000, static_cast<char>('a' + block % 26));
            ASSERT_TRUE(held.append(piece));
            expected += piece;
        }
        EXPECT_EQ(bytesOf(held), expected);
        Bytes middle(300000, '\0');
        EXPECT_EQ(held.copy(1'000'000, middle), middle.size());
        EXPECT_EQ(middle, expected.substr(1'000'000, 300000));
        EXPECT_EQ(held.copy(expected.size() - 10, middle), 10u);
        const std::size_t left = budget.left();
        // More than the budget has: refused, and nothing changes.
        EXPECT_FALSE(held.append(Bytes(4 << 20, 'x')));
        EXPECT_EQ(budget.left(), left);
        EXPECT_EQ(bytesOf(held), expected);
        const HeldBytes moved(std::move(held));
        EXPECT_EQ(bytesOf(moved), expected);
    }
    EXPECT_EQ(budget.left(), std::size_t{3} << 20);

    // A declared size is held in pieces that fit it exactly.
    HeldBytes declared(&budget);
    ASSERT_TRUE(declared.append(Bytes(1000, 'd'), 1500));
    ASSERT_TRUE(declared.append(Bytes(500, 'e'), 500));
    EXPECT_EQ(budget.left(), (std::size_t{3} << 20) - 1500);
}

}  // namespace
}  // namespace tarsen::fixtures
