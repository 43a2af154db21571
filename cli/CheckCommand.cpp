// tarsen check [--json] PATH...
#include <optional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/JsonOutput.h"
#include "cli/LibraryPaths.h"
#include "cli/LibrarySymbols.h"

namespace tarsen::cli {

int checkLibraries(const CheckRequest& request, Output& output) {
    std::optional<JsonOutput> json;
    if (request.json) json.emplace(output);
    bool problems = false, troubled = false;
    const auto unreadable = [&](const std::string& path, const std::string& sentence) {
        output.error(path, sentence);
        if (json) json->error(path, sentence);
        troubled = true;
    };
    const auto check = [&](const std::string& library, LibrarySource source) {
        LibraryFacts facts;
        try {
            facts = checkLibraryAt(library, source);
        } catch (const LibraryFailure& fault) {
            return unreadable(library, fault.what());
        }
        problems = problems || !facts.problems.empty();
        if (json) {
            json->beginObject();
            json->path(library);
            json->key("problems");
            json->beginArray();
            for (const std::string& problem : facts.problems) json->text(problem);
            json->endArray();
            json->endObject();
            return;
        }
        output.addPath(library);
        output.add(": ");
        if (facts.problems.empty()) output.add("ok");
        for (std::size_t i = 0; i < facts.problems.size(); ++i) {
            if (i > 0) output.add("; ");
            output.add(facts.problems[i]);
        }
        output.endLine();
    };
    forEachLibrary(request.paths, check, unreadable);
    if (json) json->finish();
    if (troubled) return ExitTrouble;
    return problems ? ExitNotAllWell : ExitSuccess;
}

}  // namespace tarsen::cli
