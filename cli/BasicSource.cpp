#include "cli/BasicSource.h"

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

// One line, statement by statement.
class LineScan {
public:
    LineScan(std::string_view line, std::vector<BasicStatement>& found) : line_(line), found_(found) {}

    void scan() {
        skipBlanks();
        while (!atEnd() && isDigit(line_[at_])) ++at_;  // the line number
        do statement();
        while (toNextStatement());
    }

private:
    bool atEnd() const { return at_ >= line_.size(); }
    bool at(char c) const { return !atEnd() && line_[at_] == c; }
    void skipBlanks() {
        while (!atEnd() && isBlank(line_[at_])) ++at_;
    }

    // The name bytes from here, when they start with a letter; else nothing.
    std::string_view word() {
        if (atEnd() || !isLetter(line_[at_])) return {};
        const std::size_t start = at_;
        while (!atEnd() && isNameByte(line_[at_])) ++at_;
        return line_.substr(start, at_ - start);
    }

    // A procedure's name after blanks, its type suffix passed over.
    std::string_view procedureName() {
        skipBlanks();
        const std::string_view name = word();
        if (!name.empty() && !atEnd() && isTypeSuffix(line_[at_])) ++at_;
        return name;
    }

    // At the start of a statement: what its first words say.
    void statement() {
        for (;;) {
            skipBlanks();
            if (at('\'')) {
                ++at_;
                return comment();
            }
            const std::string_view keyword = word();
            if (is(keyword, "THEN") || is(keyword, "ELSE")) continue;  // a statement follows
            if (is(keyword, "REM")) return comment();
            if (is(keyword, "DECLARE")) return declaration();
            if (is(keyword, "CALL") || is(keyword, "CALLS")) return add(BasicStatement::Kind::Called);
            if (is(keyword, "SUB") || is(keyword, "FUNCTION")) return add(BasicStatement::Kind::Defined);
            return;
        }
    }

    void add(BasicStatement::Kind kind) {
        const std::string_view name = procedureName();
        if (!name.empty()) found_.push_back(BasicStatement{kind, std::string(name)});
    }

    // DECLARE SUB|FUNCTION NAME [CDECL] [ALIAS "TEXT"]
    void declaration() {
        skipBlanks();
        const std::string_view kind = word();
        if (!is(kind, "SUB") && !is(kind, "FUNCTION")) return;
        const std::string_view name = procedureName();
        if (name.empty()) return;
        BasicStatement declared{BasicStatement::Kind::Declared, std::string(name)};
        skipBlanks();
        std::string_view next = word();
        if (is(next, "CDECL")) {
            skipBlanks();
            next = word();
        }
        if (is(next, "ALIAS")) {
            skipBlanks();
            if (at('"')) {
                const std::size_t start = ++at_;
                at_ = std::min(line_.find('"', start), line_.size());
                declared.alias = std::string(line_.substr(start, at_ - start));
            }
        }
        found_.push_back(std::move(declared));
    }

    // The text of a comment: a metacommand $INCLUDE: 'FILE' at its start
    // names a file. Nothing after it on the line is code.
    void comment() {
        skipBlanks();
        if (at('$')) {
            ++at_;
            if (is(word(), "INCLUDE")) {
                skipBlanks();
                if (at(':')) {
                    ++at_;
                    skipBlanks();
                    if (at('\'')) {
                        const std::size_t start = ++at_;
                        std::string_view file = line_.substr(start, line_.find('\'', start) - start);
                        while (!file.empty() && isBlank(file.back())) file.remove_suffix(1);
                        while (!file.empty() && isBlank(file.front())) file.remove_prefix(1);
                        if (!file.empty())
                            found_.push_back(BasicStatement{BasicStatement::Kind::Included, std::string(file)});
                    }
                }
            }
        }
        at_ = line_.size();
    }

    // Passes over the rest of the statement: strings, words and the rest.
    // True at the start of another statement (after ":", THEN or ELSE);
    // false at the end of the line, a comment's included.
    bool toNextStatement() {
        while (!atEnd()) {
            const char c = line_[at_];
            if (c == '"') {
                at_ = std::min(line_.find('"', at_ + 1), line_.size() - 1) + 1;
            } else if (c == '\'') {
                ++at_;
                comment();
            } else if (c == ':') {
                ++at_;
                return true;
            } else if (isNameByte(c)) {
                const std::size_t start = at_;
                while (!atEnd() && isNameByte(line_[at_])) ++at_;
                const std::string_view run = line_.substr(start, at_ - start);
                if (is(run, "THEN") || is(run, "ELSE")) return true;
            } else {
                ++at_;
            }
        }
        return false;
    }

    std::string_view line_;
    std::vector<BasicStatement>& found_;
    std::size_t at_ = 0;
};

}  // namespace

std::vector<BasicStatement> scanBasicSource(std::string_view text) {
    std::vector<BasicStatement> found;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        LineScan(line, found).scan();
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return found;
}

}  // namespace tarsen::cli
