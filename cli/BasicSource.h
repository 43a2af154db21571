#pragma once
// What the text of a BASIC program says about procedures: those it declares
// and calls, those it defines, and the files it includes, in the order they
// stand. Only statements count, where a statement begins: at the start of a
// line (after its line number, if any), after a ":", and after THEN or ELSE
// in a one-line IF. Keywords in any letter case; text in strings and after
// ' or REM is not code, but a comment may hold the $INCLUDE metacommand.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarsen::cli {

struct BasicStatement {
    enum class Kind {
        Declared,  // DECLARE SUB NAME / DECLARE FUNCTION NAME
        Called,    // CALL NAME / CALLS NAME
        Defined,   // SUB NAME / FUNCTION NAME
        Included,  // '$INCLUDE: 'FILE' / REM $INCLUDE: 'FILE'
    };
    Kind kind;
    // The procedure's name without its type suffix (% & ! # $), or the file
    // named, as written.
    std::string name;
    // Declared: the text of ALIAS "TEXT".
    std::optional<std::string> alias = std::nullopt;
};

// The text is code page 437 bytes, its lines ended by LF or CR LF.
std::vector<BasicStatement> scanBasicSource(std::string_view text);

}  // namespace tarsen::cli
