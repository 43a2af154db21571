#pragma once
// A command run as the program itself, in a directory of fixtures, against
// what it must write: its standard output exactly (or, for JSON, as a
// value), its standard error exactly, and its exit status.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/RunTarsen.h"
#include "tests/support/HostFiles.h"

namespace tarsen::fixtures {

// A temporary directory of fixture files, each written by its path below
// it, the directories on the way made.
class FixtureTree {
public:
    void write(const std::string& path, const std::string& bytes) const {
        const std::filesystem::path file = directory_.path() / path;
        std::filesystem::create_directories(file.parent_path());
        dos::test_support::writeHostFile(file, bytes);
    }
    const std::filesystem::path& root() const { return directory_.path(); }

private:
    dos::test_support::TemporaryDirectory directory_;
};

struct CommandCase {
    const char* what;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    bool json = false;
    std::string locale = "C";
    std::string directory = "";  // where it runs, below the fixtures'
};

inline void expectRun(const CommandCase& c, const std::filesystem::path& directory) {
    SCOPED_TRACE(c.what);
    const Finished run = runTarsen(c.args, c.locale, directory / c.directory);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (!c.json) {
        EXPECT_EQ(run.out, c.out);
        return;
    }
    ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
    EXPECT_EQ(nlohmann::ordered_json::parse(run.out), nlohmann::ordered_json::parse(c.out)) << run.out;
}

}  // namespace tarsen::fixtures
