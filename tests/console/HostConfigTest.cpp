#include "host/HostConfig.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/UniqueFd.h"
#include "tests/support/HostFiles.h"

namespace dos {
namespace {

using test_support::TemporaryDirectory;

// The test process's current directory, as it was, back when the test ends.
class CurrentDirectoryKept {
public:
    // An open descriptor leads back without needing the directory's path.
    CurrentDirectoryKept() : start_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~CurrentDirectoryKept() { EXPECT_EQ(::fchdir(start_.get()), 0); }
    CurrentDirectoryKept(const CurrentDirectoryKept&) = delete;
    CurrentDirectoryKept& operator=(const CurrentDirectoryKept&) = delete;

private:
    UniqueFd start_;
};

TEST(HostConfig, ACurrentDirectoryLongerThanTheFirstBufferIsReadWhole) {
    const CurrentDirectoryKept kept;
    const TemporaryDirectory root;
    // 30 levels of 200 characters: over 6000, past the first 4096 bytes.
    const std::string name(200, 'd');
    // The host reports the current directory with links resolved, so the expected path must start
    // from the resolved root.
    std::string expected = std::filesystem::canonical(root.path()).string();
    ASSERT_EQ(::chdir(root.path().c_str()), 0);
    for (int level = 0; level < 30; ++level) {
        ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
        // Steps down one level at a time, because the host refuses a single path this long.
        ASSERT_EQ(::chdir(name.c_str()), 0);
        expected += "/" + name;
    }

    EXPECT_EQ(HostConfig::fromEnvironment().currentDirectory, expected);
}

TEST(HostConfig, ACurrentDirectoryThatIsGoneStopsTheStart) {
    const CurrentDirectoryKept kept;
    const TemporaryDirectory root;
    const std::string gone = root / "gone";
    ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    // Linux lets a process remove the directory it stands in; asking for its path then fails with
    // ENOENT.
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    try {
        HostConfig::fromEnvironment();
        FAIL() << "the configuration was read";
    } catch (const ConfigurationError& refused) {
        EXPECT_STREQ(refused.what(), "the current directory cannot be read: No such file or directory");
    }
}

}  // namespace
}  // namespace dos
