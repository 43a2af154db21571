#include "cli/JsonOutput.h"

namespace tarsen::cli {

Json jsonName(std::string_view name) { return shownName(name, Encoding::Utf8); }

Json jsonPath(std::string_view path) { return shownPath(path, Encoding::Utf8); }

Json jsonError(std::string_view path, std::string_view sentence) {
    return Json{{"path", jsonPath(path)}, {"error", sentence}};
}

void writeJson(const Json& array, Output& output) {
    output.add(array.dump(2));
    output.endLine();
}

}  // namespace tarsen::cli
