#include "cli/basic/BasicSource.h"

#include <algorithm>

#include "text/TextBytes.h"

namespace tarsen::cli {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameByte(char c) { return isLetter(c) || isDigit(c) || c == '.' || c == '_'; }
bool isTypeSuffix(char c) { return c == '%' || c == '&' || c == '!' || c == '#' || c == '$'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Whether a word is the keyword (given in capitals), in any letter case.
bool is(std::string_view word, std::string_view keyword) {
    return std::equal(word.begin(), word.end(), keyword.begin(), keyword.end(),
                      [](char w, char k) { return dos::capital(w) == k; });
}

// The statements whose other words are labels, and the words after which
// the rest of a statement is: GOTO done, ON n GOSUB a, b.
bool isLabelKeyword(std::string_view word) {
    return is(word, "GOTO") || is(word, "GOSUB") || is(word, "RESTORE") || is(word, "RESUME") || is(word, "RETURN");
}

// The whole text, statement by statement; a line continued by "_" is read
// on in the next, its line counted.
class Scan {
public:
    Scan(std::string_view text, const std::function<void(const BasicFinding&)>& found) : text_(text), found_(found) {}

    void run() {
        while (at_ < text_.size()) {
            line();
            nextLine();
        }
    }

private:
    // What the words of a statement after its first are: code, whose names
    // may be procedures in use, or words that name none.
    enum class Rest { Code, Words };

    bool endsAt(std::size_t at) const {
        return at >= text_.size() || text_[at] == '\n' ||
               (text_[at] == '\r' && (at + 1 == text_.size() || text_[at + 1] == '\n'));
    }
    bool atEnd() const { return endsAt(at_); }
    bool at(char c) const { return !atEnd() && text_[at_] == c; }
    // A "_" of code that only blanks follow on its line.
    bool continuesAt(std::size_t at) const {
        if (at >= text_.size() || text_[at] != '_') return false;
        do ++at;
        while (at < text_.size() && isBlank(text_[at]));
        return endsAt(at);
    }

    // From a line's end to the next line's start.
    void nextLine() {
        if (at_ < text_.size() && text_[at_] == '\r') ++at_;
        if (at_ < text_.size()) ++at_;
        ++line_;
    }
    void skipBlanksOfLine() {
        while (!atEnd() && isBlank(text_[at_])) ++at_;
    }
    void toLineEnd() {
        while (!atEnd()) ++at_;
    }
    // Blanks, and on into the next line where a "_" continues this one.
    void skipBlanks() {
        for (skipBlanksOfLine(); continuesAt(at_); skipBlanksOfLine()) {
            ++at_;
            skipBlanksOfLine();
            nextLine();
        }
    }

    // The name bytes from here, when they start with a letter; else nothing.
    std::string_view word() {
        if (atEnd() || !isLetter(text_[at_])) return {};
        const std::size_t start = at_;
        while (at_ < text_.size() && isNameByte(text_[at_]) && !continuesAt(at_)) ++at_;
        return text_.substr(start, at_ - start);
    }
    void skipTypeSuffix() {
        if (!atEnd() && isTypeSuffix(text_[at_])) ++at_;
    }
    // A procedure's name after blanks, its type suffix passed over.
    std::string_view procedureName() {
        skipBlanks();
        const std::string_view name = word();
        if (!name.empty()) skipTypeSuffix();
        return name;
    }

    void add(BasicFinding::Kind kind, std::string_view name, std::size_t line,
             std::optional<std::string_view> alias = std::nullopt) {
        found_(BasicFinding{kind, name, alias, line});
    }
    // A procedure's name after the keyword just read.
    void addNamed(BasicFinding::Kind kind) {
        const std::string_view name = procedureName();
        if (!name.empty()) add(kind, name, line_);
    }

    void line() {
        skipBlanks();
        bool numbered = false;
        for (; !atEnd() && isDigit(text_[at_]); ++at_) numbered = true;
        bool first = !numbered;  // where a label may stand
        do {
            statement(first);
            first = false;
        } while (toNextStatement());
    }

    // At the start of a statement: what its first words say.
    void statement(bool mayBeLabel) {
        rest_ = Rest::Words;
        for (;;) {
            skipBlanks();
            if (at('\'')) {
                ++at_;
                return comment();
            }
            const std::string_view keyword = word();
            if (is(keyword, "THEN") || is(keyword, "ELSE")) {  // a statement follows
                mayBeLabel = false;
                continue;
            }
            if (is(keyword, "REM")) return comment();
            if (is(keyword, "DECLARE")) return declaration();
            if (is(keyword, "SUB") || is(keyword, "FUNCTION")) return addNamed(BasicFinding::Kind::Defined);
            if (is(keyword, "DATA") || isLabelKeyword(keyword)) return;
            rest_ = Rest::Code;
            if (is(keyword, "CALL") || is(keyword, "CALLS")) return addNamed(BasicFinding::Kind::Called);
            if (keyword.empty() || (mayBeLabel && at(':'))) return;  // "start:" is a label
            skipTypeSuffix();
            return add(BasicFinding::Kind::Begun, keyword, line_);
        }
    }

    // DECLARE SUB|FUNCTION NAME [CDECL] [ALIAS "TEXT"]
    void declaration() {
        skipBlanks();
        const std::string_view procedure = word();
        const bool sub = is(procedure, "SUB");
        if (!sub && !is(procedure, "FUNCTION")) return;
        const std::string_view name = procedureName();
        if (name.empty()) return;
        const std::size_t line = line_;
        std::optional<std::string_view> alias;
        skipBlanks();
        std::string_view next = word();
        if (is(next, "CDECL")) {
            skipBlanks();
            next = word();
        }
        if (is(next, "ALIAS")) {
            skipBlanks();
            if (at('"')) alias = quoted('"');
        }
        add(sub ? BasicFinding::Kind::DeclaredSub : BasicFinding::Kind::DeclaredFunction, name, line, alias);
    }

    // The text from here, at the opening quote, to the closing one or the
    // line's end; the closing quote passed over.
    std::string_view quoted(char quote) {
        const std::size_t start = ++at_;
        while (!atEnd() && text_[at_] != quote) ++at_;
        const std::string_view text = text_.substr(start, at_ - start);
        if (!atEnd()) ++at_;
        return text;
    }

    // The text of a comment: a metacommand $INCLUDE: 'FILE' at its start
    // names a file. Nothing after it on the line is code, and a "_" there
    // continues nothing.
    void comment() {
        skipBlanksOfLine();
        if (at('$')) {
            ++at_;
            if (is(word(), "INCLUDE")) {
                skipBlanksOfLine();
                if (at(':')) {
                    ++at_;
                    skipBlanksOfLine();
                    if (at('\'')) {
                        std::string_view file = quoted('\'');
                        while (!file.empty() && isBlank(file.back())) file.remove_suffix(1);
                        while (!file.empty() && isBlank(file.front())) file.remove_prefix(1);
                        if (!file.empty()) add(BasicFinding::Kind::Included, file, line_);
                    }
                }
            }
        }
        toLineEnd();
    }

    // Passes over the rest of the statement: strings, words and the rest,
    // each name of code handed on. True at the start of another statement
    // (after ":", THEN or ELSE); false at the end of the line, a comment's
    // included.
    bool toNextStatement() {
        for (skipBlanks(); !atEnd(); skipBlanks()) {
            const char c = text_[at_];
            if (c == '"') {
                quoted('"');
            } else if (c == '\'') {
                ++at_;
                comment();
            } else if (c == ':') {
                ++at_;
                return true;
            } else if (isLetter(c)) {
                const std::size_t line = line_;
                const std::string_view name = word();
                if (is(name, "THEN") || is(name, "ELSE")) return true;
                skipTypeSuffix();
                if (isLabelKeyword(name))
                    rest_ = Rest::Words;
                else if (rest_ == Rest::Code)
                    add(BasicFinding::Kind::Named, name, line);
            } else if (isNameByte(c) || c == '&') {
                // A number (1.5E3) or &H1F, &O17: no name.
                do ++at_;
                while (at_ < text_.size() && isNameByte(text_[at_]) && !continuesAt(at_));
            } else {
                ++at_;
            }
        }
        return false;
    }

    std::string_view text_;
    const std::function<void(const BasicFinding&)>& found_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    Rest rest_ = Rest::Words;
};

}  // namespace

void scanBasicSource(std::string_view text, const std::function<void(const BasicFinding&)>& found) {
    Scan(text, found).run();
}

}  // namespace tarsen::cli
