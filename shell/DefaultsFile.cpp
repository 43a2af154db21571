/*
 * Reads and writes the settings one per line, both ways through inFileOrder, so the two orders
 * cannot drift apart. writeDefaults leaves opening and closing the channel to its caller.
 */
#include "shell/DefaultsFile.h"

#include <array>
#include <functional>

namespace tarsen {

namespace {
// The settings in the order of the file's lines.
std::array<std::reference_wrapper<std::string>, 5> inFileOrder(Settings& settings) {
    return {settings.DEFPATH_QLB, settings.DEFOUT_DEVICE, settings.DEFOUT_FILE_NAME,
            settings.LINEPRNT_NUM, settings.OVL_PATH};
}
}  // namespace

void readDefaults(Program& program) {
    constexpr int Channel = 1;
    program.step([&] { program.dos.OpenFile(DefaultsFileName, Channel, dos::FileMode::Input); });
    // Every line is a step of its own, so a retry keeps the settings already read.
    for (std::string& setting : inFileOrder(program.settings))
        setting = program.step([&] { return program.dos.ReadFileLine(Channel); });
    program.step([&] { program.dos.CloseFile(Channel); });
}

void writeDefaults(Program& program, int channel) {
    for (const std::string& setting : inFileOrder(program.settings))
        program.step([&] { program.dos.WriteFileText(channel, setting, dos::Ending::Newline); });
}

}  // namespace tarsen
