#pragma once
// The command interpreter: the interactive drop to the user's shell, and our
// own small DOS interpreter for DIR and ERASE.

#include "console/Backend.h"
#include "console/Channels.h"
#include "console/DosFileSystem.h"
#include "console/HostConfig.h"

namespace dos {

class CommandInterpreter {
public:
    CommandInterpreter(DosFileSystem& files, Channels& channels, Backend& backend,
                       const HostConfig& config);
};

}  // namespace dos
