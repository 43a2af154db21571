#pragma once
// The one JSON array a command writes with --json: UTF-8 whatever the
// locale, names as the screen's glyphs, keys in the order they were added.

#include <nlohmann/json.hpp>

#include <string_view>

#include "cli/Output.h"

namespace tarsen::cli {

using Json = nlohmann::ordered_json;

// A name or a path as a JSON string.
Json jsonName(std::string_view name);
Json jsonPath(std::string_view path);

// {"path": PATH, "error": SENTENCE}
Json jsonError(std::string_view path, std::string_view sentence);

void writeJson(const Json& array, Output& output);

}  // namespace tarsen::cli
