#include "console/files/BlockCache.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>

#include "host/UniqueFd.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/HostFiles.h"

namespace dos {
namespace {

using test_support::errorOf;
using test_support::TemporaryDirectory;
using test_support::writeHostFile;

constexpr std::int64_t Block = 64 * 1024;

// Every byte tells where it stands.
std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    // The product alone would repeat after 256 bytes and make all blocks alike; i / 251 shifts it,
    // so byte 0 is 0 but byte 65536 is 5.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

class BlockCacheTest : public testing::Test {
protected:
    void open(const std::string& bytes) {
        writeHostFile(directory_ / "file", bytes);
        file_ = UniqueFd(::open((directory_ / "file").c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(file_);
    }
    int fd() const { return file_.get(); }

    TemporaryDirectory directory_;
    UniqueFd file_;
    FaultPlan faults_;
    // Takes faults_, so it must be declared after it: members are built in order of declaration.
    HostCalls host_{faults_};
    BlockCache cache_;
};

TEST_F(BlockCacheTest, ReadsAcrossBlocksAndStopsAtTheEndOfTheFile) {
    const std::string bytes = patterned(2 * Block + 100);
    open(bytes);
    struct Case {
        std::int64_t offset;
        std::size_t count;
        std::size_t got;
    };
    // The third case takes the last byte of block 0, all of block 1 and the 100 bytes of block 2:
    // 1 + 65536 + 100 = Block + 101.
    for (const Case& c : {Case{0, 10, 10}, Case{Block - 3, 6, 6}, Case{Block - 1, 2 * Block, Block + 101},
                          Case{2 * Block + 99, 5, 1}, Case{2 * Block + 100, 5, 0}, Case{5 * Block, 5, 0}}) {
        std::string out(c.count, '\0');
        ASSERT_EQ(cache_.read(host_, fd(), c.offset, c.count, out.data()), c.got) << c.offset;
        if (c.got > 0) {
            EXPECT_EQ(out.substr(0, c.got), bytes.substr(c.offset, c.got)) << c.offset;
        }
    }
    // What is left of a block, from any byte of it.
    EXPECT_EQ(cache_.from(host_, fd(), Block - 2), bytes.substr(Block - 2, 2));
    EXPECT_EQ(cache_.from(host_, fd(), 2 * Block), bytes.substr(2 * Block));
    EXPECT_TRUE(cache_.from(host_, fd(), 2 * Block + 100).empty());
    EXPECT_EQ(cache_.byteAt(host_, fd(), 2 * Block + 99), static_cast<unsigned char>(bytes.back()));
    EXPECT_EQ(cache_.byteAt(host_, fd(), 2 * Block + 100), -1);
}

TEST_F(BlockCacheTest, AFullCacheLetsGoOfTheBlockUsedLongestAgo) {
    // 256 blocks fit; the 257th read lets go of the one untouched longest.
    constexpr int Blocks = 257;
    open(patterned(static_cast<std::size_t>(Blocks * Block)));
    for (int block = 0; block < Blocks - 1; ++block) cache_.byteAt(host_, fd(), block * Block);
    cache_.byteAt(host_, fd(), 0);  // block 0 used again: block 1 is now the oldest
    cache_.byteAt(host_, fd(), (Blocks - 1) * Block);

    faults_.failOn(HostOperation::Read, 1, EIO, 0);
    for (int block = 0; block < Blocks; ++block) {
        if (block == 1) continue;
        EXPECT_EQ(errorOf([&] { cache_.byteAt(host_, fd(), block * Block + 5); }), 0) << block;
    }
    EXPECT_EQ(errorOf([&] { cache_.byteAt(host_, fd(), Block); }), 57);  // read again, and that fails
    faults_.clear();
    // The failed read must not have left an empty or short block behind.
    EXPECT_EQ(cache_.from(host_, fd(), Block).size(), static_cast<std::size_t>(Block));
}

}  // namespace
}  // namespace dos
