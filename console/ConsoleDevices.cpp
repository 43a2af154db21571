// The console's printer and command-interpreter operations.
#include "console/CommandInterpreter.h"
#include "console/Console.h"
#include "console/Printer.h"

namespace dos {

void Console::PrintToPrinter(const Text& text, Ending ending) { printer_->print(text, ending); }

void Console::RunCommand(const Text& command) { interpreter_->run(command); }

}  // namespace dos
