#pragma once
// The procedures a BASIC program needs from libraries: those its sources use
// and none of them defines, each by the name a library holds it under (the
// ALIAS text where a DECLARE gives one), once, in the order first used, with
// every place it is used. A use is CALL NAME (or CALLS); a statement begun by
// a name a DECLARE SUB declares; a name a DECLARE FUNCTION declares, in code.
// A declaration alone is no use. Which names are declared is settled once
// every source is read, so a use may stand before its DECLARE. Names are
// BASIC's: a to z in any letter case.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/basic/BasicNames.h"
#include "cli/basic/BasicSource.h"

namespace tarsen::cli {

// Where a procedure is used: the file, by the path it was read by, and the line.
struct UsePlace {
    std::string_view file;
    std::size_t line;
    bool operator==(const UsePlace&) const = default;
};

struct NeededProcedure {
    std::string name;
    std::vector<UsePlace> uses;  // in the order met, each place once
};

class NeededProcedures {
public:
    // A source, or a file one includes, by the path it is read by: the
    // number its findings are added with.
    std::size_t addFile(std::string path);
    // The findings of the files, in the order they stand (an included file's
    // where its metacommand stands). Included is not theirs.
    void add(const BasicFinding& finding, std::size_t file);

    // Once every source is added; the places are views of the paths held here.
    std::vector<NeededProcedure> needed() const;

private:
    // A name that may be a use, where it was met: indexes of words_ and files_.
    struct Mention {
        std::uint32_t word;
        std::uint32_t file;
        std::uint32_t line;
        BasicFinding::Kind kind;  // Called, Begun or Named
        bool operator==(const Mention&) const = default;
    };

    std::deque<std::string> files_;  // stable: the places view them
    BasicNames words_;  // the names of the mentions
    std::vector<Mention> mentions_;
    std::vector<std::size_t> lastMentions_;  // of each word, an index of mentions_
    BasicNames defined_;
    BasicNames subs_;       // declared by DECLARE SUB
    BasicNames functions_;  // by DECLARE FUNCTION
    BasicNames declared_;   // by either
    // The ALIAS text of each name's first DECLARE, by its index in declared_.
    std::vector<std::optional<std::string>> aliases_;
};

}  // namespace tarsen::cli
