// Any bytes given as an archive are walked without a crash, a hang or a read
// out of bounds, the reader on every library member they hold, and every
// claim on the memory budget given back.
//
// libarchive is not instrumented, so the fuzzer cannot learn its formats'
// signatures: the first byte picks the bytes as they are, or one of a few
// real archives (nested ones among them) that the rest of the input
// overwrites from a position it gives, and may cut there.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "archives/HeldBytes.h"
#include "cli/library/LibraryCheck.h"
#include "cli/library/LibrarySymbols.h"
#include "cli/sources/ArchiveWalk.h"
#include "cli/sources/HeldLibraryBytes.h"
#include "tests/support/ArchiveBuilder.h"
#include "tests/support/QlbBuilder.h"

namespace {

using namespace tarsen;
using namespace tarsen::fixtures;

void check(bool holds) {
    if (!holds) std::abort();
}

const std::vector<Bytes>& realArchives() {
    static const std::vector<Bytes> archives = [] {
        const Bytes library = buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}));
        const std::vector<MemberBytes> members{{"B.QLB", library}, {"LIBS\\A.QLB", library}, {"README", "text"}};
        const Bytes zip = writtenArchive(WrittenFormat::Zip, members);
        std::vector<MemberBytes> nesting = members;
        nesting.push_back({"IN.ZIP", zip});
        nesting.push_back({"IN.TAR", writtenArchive(WrittenFormat::Tar, {{"C.QLB", library}, {"D.ZIP", zip}})});
        return std::vector<Bytes>{
            zip,
            writtenArchive(WrittenFormat::Zip, nesting),
            zipArchive({{"\x8E.QLB", library}, {"E.QLB", library, false, true}, {"S.QLB", library}}),
            writtenArchive(WrittenFormat::Tar, nesting),
            writtenArchive(WrittenFormat::Tar, nesting, WrittenFilter::Gzip),
            writtenArchive(WrittenFormat::SevenZip, members),
            writtenArchive(WrittenFormat::Cpio, members),
            lzhArchive(members, 0),
            lzhArchive(members, 2),
            cabArchive(members),
            rarArchive(members),
        };
    }();
    return archives;
}

// The archive a fuzz input stands for.
Bytes archiveOf(const std::uint8_t* data, std::size_t size) {
    const Bytes input(reinterpret_cast<const char*>(data), size);
    if (size < 3 || data[0] % 16 == 0) return input;
    const Bytes& real = realArchives()[data[0] % realArchives().size()];
    Bytes archive = real;
    const std::size_t at = (std::size_t{data[1]} | std::size_t{data[2]} << 8) % real.size();
    archive.replace(at, std::min(size - 3, real.size() - at), input, 3);
    if (data[0] & 0x80) archive.resize(at + size - 3);
    return archive;
}

// Reads every library as the commands do, and checks it as check does.
class Reading final : public cli::ArchiveVisitor {
public:
    void library(const std::string& path, const archives::HeldBytes& bytes) override {
        cli::HeldLibraryBytes source(bytes);
        read(path, source, bytes.size());
    }
    void library(const std::string& path, const cli::LibraryDigest& digest) override {
        std::uint64_t size = 0;
        try {
            size = static_cast<std::uint64_t>(digest.facts().size);
        } catch (const cli::LibraryFailure&) {
        }
        read(path, digest, size);
    }
    void failed(const std::string& path, const std::string& sentence) override {
        check(path == "A" || path.starts_with("A:"));
        check(!sentence.empty());
    }

private:
    template <class Source>
    static void read(const std::string& path, Source& source, std::uint64_t size) {
        check(path.starts_with("A:"));
        try {
            std::optional<cli::LibraryFile> library;
            cli::asLibraryFailure([&] { library.emplace(source); });
            if (!library->valid()) return;
            std::size_t entries = 0;
            const std::vector<cli::Finding> damage = cli::readSymbols(*library, [&](const SymbolEntry& entry) {
                check(entry.name.size() <= WholeNameMost);
                check(++entries <= size / 8 + 4);
            });
            // check's walk takes the same entries and finds the same damage.
            const cli::LibraryFacts facts = cli::asLibraryFailure([&] { return cli::checkLibrary(*library); });
            check(static_cast<std::size_t>(facts.code.entries + facts.data.entries) == entries);
            check(facts.verdict.damage == damage);
        } catch (const cli::LibraryFailure&) {
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes archive = archiveOf(data, size);
    archives::HeldBytes bytes;
    bytes.append(archive);
    // Small limits: a run stays quick whatever the bytes unpack to.
    cli::ArchiveLimits limits;
    limits.libraryMost = 1 << 20;
    limits.heldMost = 1 << 16;
    archives::MemoryBudget budget(limits.heldMost);
    Reading reading;
    cli::walkArchive(cli::HeldArchive(bytes, 1), "A", reading, budget, limits);
    check(budget.left() == limits.heldMost);
    return 0;
}
