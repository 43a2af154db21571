#include "dirlist/DirectoryListing.h"

#include "dirlist/Listings.h"
#include "program/TextRules.h"

namespace tarsen {

void DISPLAY_QLB_FILES(Program& program) {
    const std::string device = trimmed(program.settings.DEFOUT_DEVICE);
    if (device == "1") return LIST_PRINTER(program);
    if (device == "2") return LIST_DISK_FILE(program);
    if (device == "3") return LIST_SCREEN(program);

    switch (DISPLAY_QLB_FILES2(program)) {
        case Destination::MainScreen: return;
        case Destination::Screen: return LIST_SCREEN(program);
        case Destination::DiskFile: return LIST_DISK_FILE(program);
        case Destination::Printer: return LIST_PRINTER(program);
    }
}

}  // namespace tarsen
