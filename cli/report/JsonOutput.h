#pragma once
// The one JSON value a command writes with --json, an array (or, for diff,
// an object), written as its elements come, so that memory stays the same
// however many there are. UTF-8 whatever the locale, names as the screen's
// glyphs, members in the order written, two blanks of indent a level.

#include <string>
#include <string_view>
#include <vector>

#include "cli/report/Output.h"

namespace tarsen::cli {

class JsonOutput {
public:
    enum class Outer { Array, Object };

    // Begins the array or the object.
    explicit JsonOutput(Output& output, Outer outer = Outer::Array);
    // Ends it and its line.
    void finish();

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // A member's key, plain ASCII letters and underscores; the value written
    // next is its value.
    void key(std::string_view key);

    // Values.
    void text(std::string_view text);
    void name(std::string_view name);  // code page 437 bytes, as the screen's glyphs
    void number(long number);
    void null();

    // The member "path" (or another key): the path exactly when it is UTF-8;
    // else with U+FFFD for each byte that is not, and beside it "path_bytes"
    // (the key and "_bytes"), the exact bytes in base64.
    void path(std::string_view path, std::string_view key = "path");
    // A member whose value is an array of paths, likewise: where one is not
    // UTF-8, beside it the key and "_bytes", each path's bytes in base64.
    void paths(std::string_view key, const std::vector<std::string_view>& paths);
    // {"path": PATH, "error": SENTENCE}
    void error(std::string_view path, std::string_view sentence);

private:
    // The comma, line and indent before an element or a key.
    void beforeValue();
    void newLine();  // and the indent of the depth
    void addQuoted(std::string_view plain);  // a string that needs no escape
    void begin(std::string_view bracket);
    void end(std::string_view bracket);

    Output& output_;
    Outer outer_;
    int depth_ = 0;
    bool empty_ = true;  // the innermost array or object holds nothing yet
    bool afterKey_ = false;
    // The last path written, kept for the next: find's matches in one library.
    struct {
        std::string bytes;
        std::string quoted;
        bool utf8 = true;
    } lastPath_;
};

// Appends bytes as a JSON string: '"', '\' and control characters (C0, DEL
// and C1) escaped, U+FFFD for each byte that is not part of well-formed
// UTF-8. Returns whether every byte was.
bool appendJsonString(std::string& out, std::string_view bytes);

// The bytes in base64, the standard alphabet with padding.
std::string base64(std::string_view bytes);

}  // namespace tarsen::cli
