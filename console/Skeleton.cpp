// Constructors of the parts still being built; each moves into its own file.
#include "console/Channels.h"
#include "console/CommandInterpreter.h"
#include "console/DosFileSystem.h"
#include "console/DosError.h"
#include "console/Printer.h"

namespace dos {
}  // namespace dos
#include "console/Console.h"
namespace dos {
void Console::CloseAllFiles() {}
}  // namespace dos
