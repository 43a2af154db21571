/*
 * Holds on to the file system, printer and console it is constructed with.
 */
#include "console/Channels.h"

namespace dos {

class Channels::Channel {};

Channels::Channels(DosFileSystem& files, Printer& printer, Console& console)
    : files_(files), printer_(printer), console_(console) {}

Channels::~Channels() = default;

}  // namespace dos
