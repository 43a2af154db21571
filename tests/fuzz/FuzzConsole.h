#pragma once
// What the fuzz targets share: a back-end whose keys come from a script, and
// the configuration of a console on a scratch drive.

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>

#include "console/Console.h"
#include "tests/support/DriveConfig.h"
#include "tests/support/HostFiles.h"

namespace dos::fuzz_support {

// Keys from a script; waiting past its end ends the input at once.
class ScriptedBackend : public Backend {
public:
    struct OutOfKeys {};
    std::deque<Key> keys;

    void present(const Screen&) override {}
    void readKeys(std::deque<Key>& queue, std::chrono::milliseconds) override {
        if (keys.empty()) throw OutOfKeys{};
        queue.push_back(keys.front());
        keys.pop_front();
    }
    void beep() override {}
    void suspend() override {}
    void resume(const Screen&) override {}
    Clock::time_point now() override { return {}; }
};

// Drive C: is root, also the current directory; no program on the search path.
inline HostConfig fuzzDriveAt(const std::filesystem::path& root) {
    HostConfig config = test_support::driveConfigAt(root);
    config.searchPath = "/nonexistent";
    return config;
}

// One console for the whole run, its drive C: a scratch directory of its own.
struct FuzzConsole {
    test_support::TemporaryDirectory drive;
    ScriptedBackend backend;
    std::unique_ptr<Console> console = std::make_unique<Console>(backend, fuzzDriveAt(drive.path()));
};

}  // namespace dos::fuzz_support
