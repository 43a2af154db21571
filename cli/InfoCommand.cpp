// tarsen info [--json] LIBRARY...
#include <cstdio>
#include <optional>
#include <string>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

namespace {

// CS:IP, four hexadecimal digits each.
std::string entryPoint(const EXEHDR& EHDR) {
    char text[10];
    std::snprintf(text, sizeof text, "%04X:%04X", EHDR.CS, EHDR.IP);
    return text;
}

void writeText(const std::string& library, const LibraryFacts& facts, Output& output) {
    const auto line = [&](std::string_view key, const std::string& value) {
        output.add(key);
        output.add(": ");
        output.add(value);
        output.endLine();
    };
    output.add("path: ");
    output.addPath(library);
    output.endLine();
    line("size", std::to_string(facts.size));
    line("executable size", facts.executableSize ? std::to_string(*facts.executableSize) : "none");
    line("entry point", entryPoint(facts.EHDR));
    line("header offset", std::to_string(facts.headerOffset));
    if (facts.valid) {
        for (const auto& [word, table] : {std::pair{"code", &facts.code}, std::pair{"data", &facts.data}}) {
            line(std::string(word) + " table offset", std::to_string(table->offset));
            line(std::string(word) + " entries",
                 std::to_string(table->entries) + " (" + std::to_string(table->listed) + " listed)");
        }
    }
    std::string problems;
    for (const std::string& problem : facts.problems) problems += (problems.empty() ? "" : "; ") + problem;
    line("problems", problems.empty() ? "none" : problems);
    output.endLine();
}

void writeJson(const std::string& library, const LibraryFacts& facts, JsonOutput& json) {
    json.beginObject();
    json.path(library);
    json.key("size");
    json.number(facts.size);
    json.key("executable_size");
    if (facts.executableSize)
        json.number(*facts.executableSize);
    else
        json.null();
    json.key("entry_point");
    json.beginObject();
    json.key("cs");
    json.number(facts.EHDR.CS);
    json.key("ip");
    json.number(facts.EHDR.IP);
    json.endObject();
    json.key("header_offset");
    json.number(facts.headerOffset);
    for (const auto& [word, table] : {std::pair{"code", &facts.code}, std::pair{"data", &facts.data}}) {
        json.key(word);
        if (!facts.valid) {
            json.null();
            continue;
        }
        json.beginObject();
        json.key("offset");
        json.number(table->offset);
        json.key("entries");
        json.number(table->entries);
        json.key("listed");
        json.number(table->listed);
        json.endObject();
    }
    json.key("problems");
    json.beginArray();
    for (const std::string& problem : facts.problems) json.text(problem);
    json.endArray();
    json.endObject();
}

}  // namespace

int showInfo(const InfoRequest& request, Output& output) {
    std::optional<JsonOutput> json;
    if (request.json) json.emplace(output);
    int status = ExitSuccess;
    for (const std::string& library : request.libraries) {
        LibraryFacts facts;
        try {
            facts = checkLibraryAt(library, sourceOfOperand(library));
        } catch (const LibraryFailure& fault) {
            output.error(library, fault.what());
            if (json) json->error(library, fault.what());
            status = ExitTrouble;
            continue;
        }
        // What could be read is shown also of a file that is not a library.
        if (!facts.valid) status = ExitTrouble;
        if (json)
            writeJson(library, facts, *json);
        else
            writeText(library, facts, output);
    }
    if (json) json->finish();
    return status;
}

}  // namespace tarsen::cli
