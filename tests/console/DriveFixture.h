#pragma once
// A console whose drive C: is a fresh temporary directory (also the current
// directory), with the printer going to a file outside that drive.

#include <sys/stat.h>

#include <memory>
#include <string>

#include "console/Console.h"
#include "host/FaultInjection.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/HostFiles.h"
#include "tests/support/MemoryBackend.h"

namespace dos::test_support {

class DriveFixture {
public:
    explicit DriveFixture(const std::string& currentBelowRoot = "") {
        // The current directory must exist before the console is built on it. An empty argument
        // leaves it at the root of the drive.
        if (!currentBelowRoot.empty()) std::filesystem::create_directories(drive.path() / currentBelowRoot);
        config.drives = "C=" + drive.path().string();
        config.currentDirectory = (drive.path() / currentBelowRoot).string();
        config.printer = printerDirectory / "printer.out";
        // The console comes last because it takes the finished configuration.
        console = std::make_unique<Console>(backend, config);
    }

    std::string host(const std::string& name) const { return drive / name; }
    void write(const std::string& name, const std::string& bytes) const { writeHostFile(host(name), bytes); }
    std::string read(const std::string& name) const { return readHostFile(host(name)); }
    bool exists(const std::string& name) const { return std::filesystem::exists(host(name)); }
    std::string printed() const { return readHostFile(printerDirectory / "printer.out"); }
    FaultPlan& faults() { return console->faults(); }

    // Members are destroyed in reverse order, so the console goes first, while its backend and
    // both directories still exist. Keep it declared last.
    TemporaryDirectory drive;
    TemporaryDirectory printerDirectory;
    MemoryBackend backend;
    HostConfig config;
    std::unique_ptr<Console> console;
};


}  // namespace dos::test_support
