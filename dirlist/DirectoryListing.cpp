/*
 * Sends the directory listing to the destination set as default, or to the one chosen from the
 * menu when none is set; without a choice it returns and lists nothing.
 */
#include "dirlist/DirectoryListing.h"

#include "dirlist/Listings.h"
#include "program/Destination.h"

namespace tarsen {

void DISPLAY_QLB_FILES(Program& program) {
    std::optional<Destination> destination = defaultDestination(program.settings);
    if (!destination) destination = destinationMenu(program, DirectoryListingMenu);
    if (!destination) return;
    switch (*destination) {
        case Destination::Screen: return LIST_SCREEN(program);
        case Destination::DiskFile: return LIST_DISK_FILE(program);
        case Destination::Printer: return LIST_PRINTER(program);
    }
}

}  // namespace tarsen
