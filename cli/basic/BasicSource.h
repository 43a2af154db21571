#pragma once
// What the text of a BASIC program says about procedures: those it declares
// and defines, the names its statements use, and the files it includes, in
// the order they stand. Only statements count, where a statement begins: at
// the start of a line (after its line number, if any), after a ":", and
// after THEN or ELSE in a one-line IF. A line whose code ends in "_" goes on
// in the next: one statement, wherever the "_" stands. Keywords in any letter
// case; text in strings and after ' or REM is not code, but a comment may
// hold the $INCLUDE metacommand; the words of DATA, of DECLARE, SUB and
// FUNCTION lines and the labels after GOTO, GOSUB, RESTORE, RESUME and
// RETURN name no procedure in use.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace tarsen::cli {

struct BasicFinding {
    enum class Kind {
        DeclaredSub,       // DECLARE SUB NAME
        DeclaredFunction,  // DECLARE FUNCTION NAME
        Called,            // CALL NAME / CALLS NAME
        Begun,             // a statement begun by NAME: a SUB's call where one is declared
        Named,             // NAME in a statement's code: a FUNCTION's use where one is declared
        Defined,           // SUB NAME / FUNCTION NAME
        Included,          // '$INCLUDE: 'FILE' / REM $INCLUDE: 'FILE'
    };
    Kind kind;
    // The procedure's name without its type suffix (% & ! # $), or the file
    // named, as written: a view into the text.
    std::string_view name;
    // A declaration's ALIAS "TEXT": its text, a view into the text.
    std::optional<std::string_view> alias;
    // Where the name stands, the first line 1.
    std::size_t line;
};

// The text is code page 437 bytes, its lines ended by LF or CR LF; each
// finding is handed on as it is met.
void scanBasicSource(std::string_view text, const std::function<void(const BasicFinding&)>& found);

}  // namespace tarsen::cli
