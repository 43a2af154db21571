// The walk of an archive on its own, with limits small enough that tiny
// archives need what large ones do: one pass through a nest of archives too
// large to hold, what the libraries gave the reader held until their turn,
// passes again for what there was no room to hold, the depth's limit; and the
// held bytes it keeps members in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archives/HeldBytes.h"
#include "cli/library/LibraryDigest.h"
#include "cli/sources/ArchiveWalk.h"
#include "cli/sources/HeldLibraryBytes.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

using cli::ArchiveLimits;
using archives::HeldBytes;
using archives::MemoryBudget;

Bytes bytesOf(const archives::HeldBytes& held) {
    Bytes bytes(static_cast<std::size_t>(held.size()), '\0');
    EXPECT_EQ(held.copy(0, bytes), bytes.size());
    return bytes;
}

// What the reader gives of a library: its entries, "code NAME" and "data
// NAME" a line each, then the size its check found.
std::string listing(cli::LibraryFile& library) {
    std::string text;
    cli::readSymbols(library, [&](const SymbolEntry& entry) {
        text += std::string(cli::tableWordAndBlank(entry.table)) + std::string(entry.name) + "\n";
    });
    return text + std::to_string(cli::checkLibrary(library).size) + " bytes\n";
}

struct Heard {
    std::string path;
    std::string text;  // a library's listing; a failure's sentence
    bool failed;
    bool operator==(const Heard&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << (heard.failed ? "failed " : "library ") << heard.path << " (" << heard.text << ")";
}

class Recorder final : public cli::ArchiveVisitor {
public:
    void library(const std::string& path, const archives::HeldBytes& bytes) override {
        cli::HeldLibraryBytes source(bytes);
        cli::LibraryFile library(source);
        heard.push_back({path, listing(library), false});
        ++readInTurn;
    }
    void library(const std::string& path, const cli::LibraryDigest& digest) override {
        cli::LibraryFile library(digest);
        heard.push_back({path, listing(library), false});
    }
    void failed(const std::string& path, const std::string& sentence) override {
        heard.push_back({path, sentence, true});
    }
    std::vector<Heard> heard;
    int readInTurn = 0;  // libraries handed on as read, not held
};

// Held bytes as an archive, counting how often it is opened.
class CountedArchive final : public cli::ArchiveOrigin {
public:
    explicit CountedArchive(const Bytes& bytes) : ArchiveOrigin(1) { held_.append(bytes); }
    std::unique_ptr<archives::ArchiveReader> open() const override {
        ++opened;
        return std::make_unique<archives::ArchiveReader>(held_, 1);
    }
    mutable int opened = 0;

private:
    archives::HeldBytes held_;
};

struct Walked {
    std::vector<Heard> heard;
    int opened;
    int readInTurn;
};

Walked walk(const Bytes& archive, const ArchiveLimits& limits) {
    CountedArchive origin(archive);
    archives::MemoryBudget budget(limits.heldMost);
    Recorder recorder;
    cli::walkArchive(origin, "A", recorder, budget, limits);
    EXPECT_EQ(budget.left(), limits.heldMost) << "every claim released";
    return {recorder.heard, origin.opened, recorder.readInTurn};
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

// What the reader gives of libraryOf(name, size).
std::string listingOf(const std::string& name, std::size_t size) {
    return "code " + name + "\ndata D\n" + std::to_string(size) + " bytes\n";
}
Heard libraryHeard(const std::string& path, const std::string& name, std::size_t size) {
    return {path, listingOf(name, size), false};
}

// Room for what count libraries of libraryOf(_, size) leave held, and a little.
std::size_t roomForDigests(int count, std::size_t size) {
    const Bytes library = libraryOf("X", size);
    MemoryBytes bytes(library);
    return static_cast<std::size_t>(count) * (cli::LibraryDigest::of(bytes, SIZE_MAX)->heldBytes() + 256);
}

TEST(ArchiveWalk, HoldsWhatFitsAndPassesAgainForTheRestInByteOrder) {
    // Ten libraries of 2 KiB in reverse order, room for what two leave held.
    std::vector<MemberBytes> members;
    std::vector<Heard> expected;
    for (char letter = 'J'; letter >= 'A'; --letter) {
        const std::string name = std::string(1, letter) + ".QLB";
        members.push_back({name, libraryOf(name, 2048)});
        expected.insert(expected.begin(), libraryHeard("A:" + name, name, 2048));
    }
    ArchiveLimits limits;
    limits.digestsMost = roomForDigests(2, 2048);
    for (const WrittenFilter filter : {WrittenFilter::None, WrittenFilter::Gzip}) {
        const Walked walked = walk(writtenArchive(WrittenFormat::Tar, members, filter), limits);
        EXPECT_EQ(walked.heard, expected);
        // The first pass holds the last two in the archive (A and B come first
        // in order); every later pass reads one and holds what fits after it.
        EXPECT_GT(walked.opened, 2);
        EXPECT_LE(walked.opened, 10);
        EXPECT_GT(walked.readInTurn, 0);
    }
    // Room for all: one pass.
    limits.digestsMost = 1 << 20;
    EXPECT_EQ(walk(writtenArchive(WrittenFormat::Tar, members), limits).opened, 1);
}

TEST(ArchiveWalk, ReadsALibraryLargerThanTheRoomAloneUpToItsLimit) {
    ArchiveLimits limits;
    limits.digestsMost = 0;  // no room to hold anything until its turn
    limits.libraryMost = 30000;
    const Walked walked =
        walk(writtenArchive(WrittenFormat::Zip, {{"S.QLB", libraryOf("SMALL", 1000)},
                                                 {"B.QLB", libraryOf("BIG", 20000)},
                                                 {"X.QLB", libraryOf("X", 40000)}}),
             limits);
    EXPECT_EQ(walked.heard, (std::vector<Heard>{libraryHeard("A:B.QLB", "BIG", 20000),
                                                libraryHeard("A:S.QLB", "SMALL", 1000),
                                                {"A:X.QLB", "larger than 64 MiB, not read", true}}));
    EXPECT_EQ(walked.readInTurn, 2);
}

TEST(ArchiveWalk, ReadsANestedArchiveTooLargeToHoldAsItComes) {
    // A ZIP of 6 KiB of libraries inside a tar, room for 4 KiB: read out of the tar.
    const Bytes inner = writtenArchive(WrittenFormat::Zip, {{"Z.QLB", libraryOf("Z", 3000)}, {"Y.QLB", libraryOf("Y", 3000)}});
    ArchiveLimits limits;
    limits.heldMost = 4096;
    ASSERT_GT(inner.size(), limits.heldMost);
    const Walked walked = walk(writtenArchive(WrittenFormat::Tar, {{"M.QLB", libraryOf("AFTER", 500)},
                                                                  {"I.ZIP", inner},
                                                                  {"I.QLB", libraryOf("BEFORE", 500)}}),
                               limits);
    EXPECT_EQ(walked.heard, (std::vector<Heard>{libraryHeard("A:I.QLB", "BEFORE", 500),
                                                libraryHeard("A:I.ZIP:Y.QLB", "Y", 3000),
                                                libraryHeard("A:I.ZIP:Z.QLB", "Z", 3000),
                                                libraryHeard("A:M.QLB", "AFTER", 500)}));
    EXPECT_EQ(walked.opened, 1);
}

// A tar of tars too large to hold, each member out of order, with members
// that are not read among them:
//   Z.TAR   B.QLB, A.QLB, Y.ZIP (D.QLB, C.QLB), BIG.QLB (too large)
//   M.QLB
//   A.TAR   Q.QLB, ENC.ZIP (E.QLB encrypted, F.QLB), IMP.ZIP (I.QLB imploded)
//   A.QLB
Bytes nestOutOfOrder() {
    const auto tar = [](const std::vector<MemberBytes>& members) {
        return writtenArchive(WrittenFormat::Tar, members);
    };
    const Bytes z = tar({{"B.QLB", libraryOf("ZB", 1500)},
                         {"A.QLB", libraryOf("ZA", 1500)},
                         {"Y.ZIP", writtenArchive(WrittenFormat::Zip, {{"D.QLB", libraryOf("YD", 300)},
                                                                       {"C.QLB", libraryOf("YC", 300)}})},
                         {"BIG.QLB", libraryOf("BIG", 40000)}});
    const Bytes a = tar({{"Q.QLB", libraryOf("AQ", 5000)},
                         {"ENC.ZIP", zipArchive({{"E.QLB", libraryOf("E", 300), false, true},
                                                 {"F.QLB", libraryOf("EF", 300)}})},
                         {"IMP.ZIP", zipArchive({{"I.QLB", libraryOf("I", 300), false, false, 6}})}});
    return writtenArchive(WrittenFormat::Tar,
                          {{"Z.TAR", z}, {"M.QLB", libraryOf("M", 700)}, {"A.TAR", a}, {"A.QLB", libraryOf("A", 700)}},
                          WrittenFilter::Gzip);
}

TEST(ArchiveWalk, ReadsANestTooLargeToHoldInOnePassInByteOrderOfItsPaths) {
    const std::vector<Heard> expected{
        libraryHeard("A:A.QLB", "A", 700),
        {"A:A.TAR:ENC.ZIP:E.QLB", "encrypted, not read", true},
        libraryHeard("A:A.TAR:ENC.ZIP:F.QLB", "EF", 300),
        {"A:A.TAR:IMP.ZIP:I.QLB", "cannot be read (Unsupported ZIP compression method (6: imploded))", true},
        libraryHeard("A:A.TAR:Q.QLB", "AQ", 5000),
        libraryHeard("A:M.QLB", "M", 700),
        libraryHeard("A:Z.TAR:A.QLB", "ZA", 1500),
        libraryHeard("A:Z.TAR:B.QLB", "ZB", 1500),
        {"A:Z.TAR:BIG.QLB", "larger than 64 MiB, not read", true},
        libraryHeard("A:Z.TAR:Y.ZIP:C.QLB", "YC", 300),
        libraryHeard("A:Z.TAR:Y.ZIP:D.QLB", "YD", 300),
    };
    const Bytes nest = nestOutOfOrder();
    ArchiveLimits limits;
    limits.heldMost = 4096;  // the tars are read as they come, the ZIPs held
    limits.libraryMost = 30000;
    // Room for what all the libraries leave: one pass, none read in its turn.
    const Walked once = walk(nest, limits);
    EXPECT_EQ(once.heard, expected);
    EXPECT_EQ(once.opened, 1);
    EXPECT_EQ(once.readInTurn, 0);
    // Room for a few, or none: the same, in passes again along the chain of
    // archives; and the same with the tars held.
    for (const std::size_t held : {std::size_t{4096}, std::size_t{1} << 20}) {
        limits.heldMost = held;
        for (const int room : {0, 1, 2, 4, 8}) {
            limits.digestsMost = roomForDigests(room, 1500);
            const Walked again = walk(nest, limits);
            EXPECT_EQ(again.heard, expected) << room << " held " << held;
            EXPECT_GT(again.opened, 1);
            EXPECT_GT(again.readInTurn, 0);
        }
    }
}

TEST(ArchiveWalk, ReadsANestOfRefusedMembersInOnePass) {
    // B00.ZIP:C00.ZIP:D00.ZIP:M00.QLB to B15.ZIP:C15.ZIP:D15.ZIP:M15.QLB.
    const Bytes nest = zipNestDeclaringGibibytes(libraryOf("LIE", 200), 4, 16);
    EXPECT_LT(nest.size(), 28'000u);
    const Walked walked = walk(nest, ArchiveLimits{});
    EXPECT_EQ(walked.opened, 1);
    ASSERT_EQ(walked.heard.size(), 65'536u);
    EXPECT_EQ(walked.heard.front(), (Heard{"A:B00.ZIP:C00.ZIP:D00.ZIP:M00.QLB", "larger than 64 MiB, not read", true}));
    EXPECT_EQ(walked.heard[17].path, "A:B00.ZIP:C00.ZIP:D01.ZIP:M01.QLB");
    EXPECT_EQ(walked.heard.back(), (Heard{"A:B15.ZIP:C15.ZIP:D15.ZIP:M15.QLB", "larger than 64 MiB, not read", true}));
}

TEST(ArchiveWalk, SaysThatA7zTooLargeToHoldInsideAnArchiveIsNotRead) {
    // Its directory lies after 200 KiB that no compression shrinks.
    const Bytes sevenZip = writtenArchive(WrittenFormat::SevenZip,
                                          {{"S.QLB", libraryOf("S", 300)}, {"NOISE.BIN", libraryOf("N", 200'000)}});
    const Bytes zip = writtenArchive(WrittenFormat::Zip,
                                     {{"Z.QLB", libraryOf("Z", 300)}, {"NOISE.BIN", libraryOf("N", 200'000)}});
    const Bytes tar = writtenArchive(WrittenFormat::Tar, {{"B.7Z", sevenZip}, {"C.ZIP", zip}});
    ArchiveLimits limits;
    limits.heldMost = 100'000;
    EXPECT_EQ(walk(tar, limits).heard,
              (std::vector<Heard>{{"A:B.7Z", "a 7z archive too large to hold inside another, not read", true},
                                  libraryHeard("A:C.ZIP:Z.QLB", "Z", 300)}));
    // Held, it is read.
    limits.heldMost = 1 << 20;
    EXPECT_EQ(walk(tar, limits).heard, (std::vector<Heard>{libraryHeard("A:B.7Z:S.QLB", "S", 300),
                                                           libraryHeard("A:C.ZIP:Z.QLB", "Z", 300)}));
}

TEST(ArchiveWalk, ReadsASparseMemberAsItComesItsHoleAsZeros) {
    // A stored ZIP whose 300,000 zeros the tar keeps, 200,000 of them, as a hole.
    const Bytes zip = writtenArchive(WrittenFormat::StoredZip, {{"A.QLB", libraryOf("BEFORE", 300)},
                                                               {"ZERO.BIN", Bytes(300'000, '\0')},
                                                               {"B.QLB", libraryOf("AFTER", 300)}});
    const std::size_t hole = zip.find(Bytes(4096, '\0')) + 4096;
    const Bytes tar = tarWithHole("S.ZIP", zip, hole, hole + 200'000);
    ASSERT_LT(tar.size(), zip.size());
    ArchiveLimits limits;
    limits.heldMost = 4096;
    const Walked walked = walk(tar, limits);
    EXPECT_EQ(walked.heard, (std::vector<Heard>{libraryHeard("A:S.ZIP:A.QLB", "BEFORE", 300),
                                                libraryHeard("A:S.ZIP:B.QLB", "AFTER", 300)}));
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
    EXPECT_TRUE(walked.heard[2].text.starts_with("damaged archive (")) << walked.heard[2].text;
}

TEST(ArchiveWalk, TellsTheDamageOfAnOuterArchiveAfterWhatANestedOneGaveBeforeIt) {
    // The tar is cut inside A.TAR's third library: A.TAR, read as it comes,
    // gave its first two; B.TAR, before it in the tar, all it holds.
    const Bytes cut = libraryOf("A3", 3000);
    const Bytes b =
        writtenArchive(WrittenFormat::Tar, {{"B2.QLB", libraryOf("B2", 3000)}, {"B1.QLB", libraryOf("B1", 3000)}});
    const Bytes a = writtenArchive(
        WrittenFormat::Tar, {{"A2.QLB", libraryOf("A2", 600)}, {"A1.QLB", libraryOf("A1", 600)}, {"A3.QLB", cut}});
    Bytes tar = writtenArchive(WrittenFormat::Tar, {{"B.TAR", b}, {"A.TAR", a}});
    tar.resize(tar.find(cut) + 1500);
    ArchiveLimits limits;
    limits.heldMost = 4096;
    const Walked walked = walk(tar, limits);
    ASSERT_EQ(walked.heard.size(), 5u) << testing::PrintToString(walked.heard);
    EXPECT_EQ(walked.heard[0], libraryHeard("A:A.TAR:A1.QLB", "A1", 600));
    EXPECT_EQ(walked.heard[1], libraryHeard("A:A.TAR:A2.QLB", "A2", 600));
    EXPECT_EQ(walked.heard[2], libraryHeard("A:B.TAR:B1.QLB", "B1", 3000));
    EXPECT_EQ(walked.heard[3], libraryHeard("A:B.TAR:B2.QLB", "B2", 3000));
    EXPECT_TRUE(walked.heard[4].failed);
    EXPECT_EQ(walked.heard[4].path, "A");
    EXPECT_TRUE(walked.heard[4].text.starts_with("damaged archive (")) << walked.heard[4].text;
}

TEST(HeldBytes, GrowsInPiecesWithinItsBudgetAndGivesItBack) {
    archives::MemoryBudget budget(3 << 20);
    Bytes expected;
    {
        archives::HeldBytes held(&budget);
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
        const archives::HeldBytes moved(std::move(held));
        EXPECT_EQ(bytesOf(moved), expected);
    }
    EXPECT_EQ(budget.left(), std::size_t{3} << 20);

    // A declared size is held in pieces that fit it exactly.
    archives::HeldBytes declared(&budget);
    ASSERT_TRUE(declared.append(Bytes(1000, 'd'), 1500));
    ASSERT_TRUE(declared.append(Bytes(500, 'e'), 500));
    EXPECT_EQ(budget.left(), (std::size_t{3} << 20) - 1500);
}

}  // namespace
}  // namespace tarsen::fixtures
