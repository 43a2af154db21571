#pragma once
// The drop to the command interpreter: the user's own shell, run
// interactively on the terminal until they leave it.

#include <string>

namespace dos {

class FaultPlan;
class ScreenSession;
struct HostConfig;

// The host program the drop runs: COMSPEC when it names a host program, else
// SHELL when that does, else /bin/sh.
std::string shellProgram(const HostConfig& config);

// Hands the terminal to the shell, waits for it to end and takes the terminal
// back, repainting the screen. IllegalFunctionCall when the shell cannot be
// started, OutOfMemory when memory is short.
void dropToShell(ScreenSession& session, const HostConfig& config, FaultPlan& faults);

}  // namespace dos
