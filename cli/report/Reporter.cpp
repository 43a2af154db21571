#include "cli/report/Reporter.h"

namespace tarsen::cli {

void Reporter::made(const std::string& path, bool made) {
    output_.add(made ? "made " : "kept ");
    output_.addPath(path);
    output_.endLine();
}

void Reporter::trouble(const std::string& path, std::string_view sentence) { output_.error(path, sentence); }

}  // namespace tarsen::cli
