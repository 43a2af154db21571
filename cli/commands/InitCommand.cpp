// tarsen init [DIRECTORY]
#include <algorithm>
#include <system_error>
#include <vector>

#include "cli/commands/Commands.h"
#include "cli/commands/ScreenImages.h"
#include "cli/walk/LibraryFiles.h"
#include "host/HostPaths.h"
#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

// Five empty settings: the libraries' directory, the output destination, the
// output file, the printer number, the start-up images' directory.
constexpr std::string_view EmptyDefaults = "\r\n\r\n\r\n\r\n\r\n";

class Maker {
public:
    Maker(std::string directory, Reporter& reporter) : directory_(std::move(directory)), reporter_(reporter) {}

    bool makeDirectory() {
        try {
            if (dos::makeHostDirectories(directory_.empty() ? "." : directory_)) say(true, directory_);
        } catch (const std::system_error& fault) {
            trouble(directory_, fault.code().message());
            return false;
        }
        try {
            existing_ = dos::listHostDirectory(directory_.empty() ? "." : directory_);
        } catch (const std::system_error&) {
            // Creating each file will say what is wrong.
        }
        return true;
    }

    // The program finds its files whatever their letter case, so an entry
    // named so in any case is the file, and is kept.
    void makeFile(std::string_view name, std::string_view bytes) {
        const auto found = std::find_if(existing_.begin(), existing_.end(),
                                        [&](const dos::HostEntry& entry) { return dos::sameIgnoringCase(entry.name, name); });
        if (found != existing_.end()) {
            const std::string path = joinPath(directory_, found->name);
            if (found->kind == dos::HostEntryKind::RegularFile)
                say(false, path);
            else
                trouble(path, "not a regular file");
            return;
        }
        const std::string path = joinPath(directory_, name);
        try {
            say(dos::createHostFile(path, bytes), path);
        } catch (const std::system_error& fault) {
            trouble(path, fault.code().message());
        }
    }

    int status() const { return troubled_ ? ExitTrouble : ExitSuccess; }

private:
    // Made, or kept as it was.
    void say(bool made, const std::string& path) {
        Record line;
        reporter_.print(line.text(made ? "made " : "kept ").path("path", path.empty() ? "." : path));
    }
    void trouble(const std::string& path, const std::string& sentence) {
        reporter_.failure(path.empty() ? "." : path, sentence, Failure::Said);
        troubled_ = true;
    }

    std::string directory_;
    Reporter& reporter_;
    std::vector<dos::HostEntry> existing_;
    bool troubled_ = false;
};

}  // namespace

int initDirectory(const Request& request, Reporter& reporter) {
    const std::vector<std::string>& directory = request.words(InitDirectory);
    Maker maker(directory.empty() ? "" : directory.front(), reporter);
    if (!maker.makeDirectory()) return maker.status();
    maker.makeFile("TARSEN.DEF", EmptyDefaults);
    for (const EmbeddedFile& image : screenImages) maker.makeFile(image.name, image.bytes);
    return maker.status();
}

}  // namespace tarsen::cli
