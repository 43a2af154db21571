// Where the commands read a library from besides a file at an offset:
// standard input and other pipes, read whole up to their limit, within the
// memory they are given; and the FIFOs that a walk of a tree must never wait
// for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/cli/RunTarsen.h"
#include "tests/support/HostFiles.h"
#include "tests/support/QlbBuilder.h"

namespace tarsen::fixtures {
namespace {

constexpr std::size_t MiB = std::size_t{1} << 20;
const Bytes Worked = buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}));
const std::string WorkedListing = "code DRAWBOX\ncode ReadKeys\ndata SCORES\n";

// The worked library, padded with zeros to size bytes.
Bytes workedOfSize(std::size_t size) {
    QlbOptions options;
    options.size = size;
    return buildQlb(symbols({"DRAWBOX", "ReadKeys"}), symbols({"SCORES"}), options);
}

TEST(StandardInput, IsReadWholeUpTo64MiB) {
    const dos::test_support::TemporaryDirectory directory;
    RunSetting setting;
    setting.input = workedOfSize(64 * MiB);
    const Finished atTheLimit = runTarsen({"symbols", "-"}, "C", directory.path(), setting);
    EXPECT_EQ(atTheLimit.status, 0);
    EXPECT_EQ(atTheLimit.out, WorkedListing);
    EXPECT_EQ(atTheLimit.err, "");

    setting.input = workedOfSize(64 * MiB + 1);
    const Finished past = runTarsen({"symbols", "-", "/dev/null"}, "C", directory.path(), setting);
    EXPECT_EQ(past.status, 2);
    EXPECT_EQ(past.out, "");
    EXPECT_EQ(past.err, "tarsen: -: larger than 64 MiB, not read\ntarsen: /dev/null: not a valid Quick Library\n");
}

TEST(StandardInput, IsReadWholeFromAFileToo) {
    // A file on standard input can be read at offsets, but is read as a pipe is.
    const dos::test_support::TemporaryDirectory directory;
    writeFile(directory / "BIG.QLB", workedOfSize(64 * MiB + 1));
    RunSetting setting;
    setting.inputFile = directory / "BIG.QLB";
    const Finished run = runTarsen({"symbols", "-"}, "C", directory.path(), setting);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tarsen: -: larger than 64 MiB, not read\n");
}

TEST(StandardInput, MemoryRunningOutIsAMessageNotAnAbort) {
    if (UnderAddressSanitizer) GTEST_SKIP() << "no address-space limit under the address sanitizer";
    const dos::test_support::TemporaryDirectory directory;
    RunSetting setting;
    setting.input = workedOfSize(60 * MiB);
    setting.addressSpace = 64 * MiB;  // the program and 60 MiB read cannot fit
    const Finished run = runTarsen({"symbols", "-"}, "C", directory.path(), setting);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "tarsen: -: out of memory\n");
}

// Writes bytes into the FIFO at path once a reader has opened it.
class FifoWriter {
public:
    FifoWriter(const std::string& path, const Bytes& bytes) : path_(path) {
        if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        thread_ = std::thread([this, bytes] {
            const int fd = ::open(path_.c_str(), O_WRONLY);
            if (fd < 0) return;
            [[maybe_unused]] const ssize_t wrote = ::write(fd, bytes.data(), bytes.size());
            ::close(fd);
        });
    }
    ~FifoWriter() {
        // A program that never opened the FIFO leaves the writer waiting: a
        // reader of our own lets it go.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        thread_.join();
        if (fd >= 0) ::close(fd);
    }

private:
    std::string path_;
    std::thread thread_;
};

TEST(Fifo, NamedOnTheCommandLineIsWaitedForAndReadWhole) {
    const dos::test_support::TemporaryDirectory directory;
    const FifoWriter writer(directory / "PIPE.QLB", Worked);
    const Finished run = runTarsen({"symbols", "PIPE.QLB"}, "C", directory.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, WorkedListing);
    EXPECT_EQ(run.err, "");
}

TEST(Fifo, AWalkOfATreeNeverOpensOne) {
    const dos::test_support::TemporaryDirectory directory;
    std::filesystem::create_directories(directory.path() / "tree");
    writeFile(directory / "tree/A.QLB", Worked);
    ASSERT_EQ(::mkfifo((directory / "tree/PIPE.QLB").c_str(), 0600), 0);
    std::filesystem::create_symlink("PIPE.QLB", directory.path() / "tree" / "LINK.QLB");
    // Had either opened the FIFO, it would wait there for a writer.
    const Finished libraries = runTarsen({"libraries", "tree"}, "C", directory.path());
    EXPECT_EQ(libraries.status, 0);
    EXPECT_EQ(libraries.out, "tree/A.QLB: 2 code, 1 data\n");
    const Finished find = runTarsen({"find", "DRAWBOX", "tree"}, "C", directory.path());
    EXPECT_EQ(find.status, 0);
    EXPECT_EQ(find.out, "tree/A.QLB: code DRAWBOX\n");
    EXPECT_EQ(find.err, "");
}

}  // namespace
}  // namespace tarsen::fixtures
