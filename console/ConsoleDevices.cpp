// The console's printer and command-interpreter operations.
#include "console/Console.h"
#include "console/files/Printer.h"
#include "console/interpreter/CommandInterpreter.h"

namespace dos {

void Console::PrintToPrinter(const Text& text, Ending ending) { printer_->print(text, ending); }

void Console::RunCommand(const Text& command) { interpreter_->run(command); }

}  // namespace dos
