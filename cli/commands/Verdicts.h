#pragma once
// What check and info find in a library, as their results' members:
// "problems", the damage's words, "notes", the notes' (without "note: "),
// and, in JSON alone, "codes", the code of each, the damage's first.

#include <string_view>
#include <vector>

#include "cli/library/LibraryCheck.h"
#include "cli/report/Record.h"

namespace tarsen::cli {

inline void findingWords(Record& record, std::string_view key, const std::vector<Finding>& findings,
                         ListText shown, Form form) {
    record.list(key, shown, form);
    for (const Finding& finding : findings) record.word("", finding.text, form);
    record.end();
}

inline void findingCodes(Record& record, const Verdict& verdict) {
    record.list("codes", {}, Form::Json);
    for (const std::vector<Finding>* findings : {&verdict.damage, &verdict.notes})
        for (const Finding& finding : *findings) record.word("", finding.code, Form::Json);
    record.end();
}

}  // namespace tarsen::cli
