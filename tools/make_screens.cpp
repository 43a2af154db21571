// make_screens: makes the screen-image files from their readable sources.
//   make_screens SCREENS_DIRECTORY [OUTPUT_DIRECTORY]
// Reads palette.txt and every other *.txt of the screens directory and writes
// each image under its own name into the output directory (default: the
// screens directory itself, where the images are kept).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "screens/ScreenSource.h"
#include "tools/ToolUsage.h"

namespace {

constexpr const char* Usage =
    "usage: make_screens SCREENS_DIRECTORY [OUTPUT_DIRECTORY]\n"
    "Makes the screen-image files from palette.txt and the other *.txt sources of\n"
    "SCREENS_DIRECTORY, into OUTPUT_DIRECTORY (default: SCREENS_DIRECTORY).\n";

}  // namespace

int main(int argc, char** argv) {
    const bool wellFormed = (argc == 2 || argc == 3) && !tools::isOption(argv[1]) &&
                            (argc == 2 || !tools::isOption(argv[2]));
    if (const auto status = tools::usageEnd(argc, argv, Usage, wellFormed)) return *status;
    const std::filesystem::path sources = argv[1];
    const std::filesystem::path output = argc == 3 ? argv[2] : argv[1];
    try {
        std::filesystem::create_directories(output);
        for (const auto& screen : tarsen::screens::loadScreenSources(sources)) {
            const std::filesystem::path file = output / screen.imageName;
            std::ofstream out(file, std::ios::binary);
            out << tarsen::screens::imageFile(screen.cells);
            if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
            std::printf("%s\n", file.c_str());
        }
    } catch (const std::exception& fault) {
        std::fprintf(stderr, "make_screens: %s\n", fault.what());
        return 1;
    }
    return 0;
}
