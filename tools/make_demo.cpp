// make_demo: stages a directory to try TARSEN in (`make run` starts it there).
//   make_demo DIRECTORY
// Writes the six screen images, made from their sources in screens/ (found
// under $TARSEN_SOURCE_DIR, else under the current directory), sample Quick
// Libraries in LIBS and a TARSEN.DEF whose library directory is LIBS. A
// TARSEN.DEF already there is kept: it holds what the user saved on the form.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "screens/ScreenSource.h"
#include "tests/support/SampleLibraries.h"
#include "tools/ToolUsage.h"

namespace {

constexpr const char* Usage =
    "usage: make_demo DIRECTORY\n"
    "Stages DIRECTORY to try TARSEN in: the six screen images, sample Quick\n"
    "Libraries in LIBS, and a TARSEN.DEF unless the directory holds one already.\n"
    "The screen sources are read from $TARSEN_SOURCE_DIR/screens, else ./screens.\n";

void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::filesystem::path screenSources() {
    const char* source = std::getenv("TARSEN_SOURCE_DIR");
    const std::filesystem::path screens = std::filesystem::path(source ? source : ".") / "screens";
    if (!std::filesystem::exists(screens / "palette.txt"))
        throw std::runtime_error("no screen sources in " + screens.string() +
                                 " (run from the source tree or set TARSEN_SOURCE_DIR)");
    return screens;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto status = tools::usageEnd(argc, argv, Usage, argc == 2 && !tools::isOption(argv[1])))
        return *status;
    const std::filesystem::path demo = argv[1];
    try {
        std::filesystem::create_directories(demo / "LIBS");
        for (const auto& screen : tarsen::screens::loadScreenSources(screenSources()))
            writeFile(demo / screen.imageName, tarsen::screens::imageFile(screen.cells));
        // The libraries' directory is set, so the listings only ask for the
        // library's name; destination and output file are asked each time.
        if (!std::filesystem::exists(demo / "TARSEN.DEF"))
            writeFile(demo / "TARSEN.DEF", "LIBS\r\n\r\n\r\n1\r\n\r\n");
        tarsen::fixtures::writeSampleLibraries(demo / "LIBS");
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "make_demo: %s\n", fault.what());
        return 1;
    }
    std::printf("demo staged in %s\n", demo.c_str());
    return 0;
}
