#pragma once
// One run of the program as a row of a table of cases: its arguments, locale,
// directory and standard input, and the exit status, standard error and
// standard output it must give (JSON compared as a value).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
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
    std::string locale;
    std::string out;  // exact text, or JSON compared as a value when json is set
    std::string err;
    int status;
    bool json = false;
    std::string directory = "";  // below the fixture's root
    std::optional<std::string> input = std::nullopt;  // piped to standard input
};

inline void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.what; }

// Runs the case in root (and its directory below) and checks what it gave.
inline void expectCase(const CommandCase& c, const std::filesystem::path& root) {
    RunSetting setting;
    setting.input = c.input;
    const Finished run = runTarsen(c.args, c.locale, root / c.directory, setting);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    if (c.json) {
        ASSERT_TRUE(nlohmann::json::accept(run.out)) << run.out;
        EXPECT_EQ(nlohmann::json::parse(run.out), nlohmann::json::parse(c.out)) << run.out;
    } else {
        EXPECT_EQ(run.out, c.out);
    }
}

// Each case of a table in turn, named where it fails.
inline void expectCases(std::span<const CommandCase> cases, const std::filesystem::path& root) {
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        expectCase(c, root);
    }
}

}  // namespace tarsen::fixtures
