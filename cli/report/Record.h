#pragma once
// A result as a command writes it, once for both forms of output: members,
// each a key and a value (a number, a word, a name, a path, nothing), objects
// and lists of them, and the fixed words of its text. The text printer shows
// the values and the words in their order, as a line or lines; the JSON
// printer shows the members as an object. Where the two forms differ in what
// they hold, a part belongs to one form alone.
//
//     Record result;
//     result.path("path", path).text(": ").number("code", code).text(" code, ")
//           .number("data", data).text(" data");
//     reporter.print(result);   // "PATH: 2 code, 1 data" or {"path": PATH, "code": 2, "data": 1}

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarsen::cli {

// The form a part belongs to.
enum class Form : std::uint8_t { Both, Text, Json };

// How a list shows in text: its elements joined on the line, or each on a
// line of its own. Its words are literals: the record keeps them as they are.
struct ListText {
    std::string_view separator = {};  // between two elements on one line
    std::string_view none = {};       // in place of no element
    std::string_view each = {};       // before each element
    // Each element ends its line, and the next begins with what the line
    // held before the list ("NAME: " in "NAME: PATH"); no element and no
    // `none`: nothing, not even the line's end.
    bool lines = false;
};

class Record {
public:
    enum class Kind : std::uint8_t {
        Text,     // words of the text alone
        Path,     // a host path: shown as the locale shows paths; exact in JSON, with "_bytes" where not UTF-8
        Name,     // a symbol's name, code page 437 bytes
        Word,     // words in both forms: a sentence, a finding, "code"
        Number,
        Hex,      // a number shown in text as four hexadecimal digits
        Nothing,  // null in JSON; in text its words, if any
        Object,   // the members up to its End
        List,     // the elements up to its End, which have no keys
        End,
        Said,     // text alone, up to its End: a line "tarsen: ..." on standard error
    };
    struct Part {
        Kind kind;
        Form form;
        std::string_view key;  // a literal: ASCII letters and underscores
        std::uint32_t at = 0;  // the part's bytes in the record, where it has any
        std::uint32_t size = 0;
        long number = 0;       // a List's: its ListText's index
    };

    // Members; in a list, elements, whose keys are not shown.
    Record& path(std::string_view key, std::string_view path, Form form = Form::Both) {
        return add(Kind::Path, key, path, form);
    }
    Record& name(std::string_view key, std::string_view name, Form form = Form::Both) {
        return add(Kind::Name, key, name, form);
    }
    Record& word(std::string_view key, std::string_view word, Form form = Form::Both) {
        return add(Kind::Word, key, word, form);
    }
    Record& number(std::string_view key, long number, Form form = Form::Both) {
        add(Kind::Number, key, "", form).parts_.back().number = number;
        return *this;
    }
    Record& hex(std::string_view key, long number, Form form = Form::Both) {
        add(Kind::Hex, key, "", form).parts_.back().number = number;
        return *this;
    }
    // null; in text, `shown`.
    Record& nothing(std::string_view key, std::string_view shown = "", Form form = Form::Both) {
        return add(Kind::Nothing, key, shown, form);
    }
    // The text's fixed words.
    Record& text(std::string_view words) { return add(Kind::Text, "", words, Form::Text); }

    // Scopes, each closed by end().
    Record& object(std::string_view key, Form form = Form::Both) { return add(Kind::Object, key, "", form); }
    Record& list(std::string_view key, ListText shown = {}, Form form = Form::Both);
    Record& said() { return add(Kind::Said, "", "", Form::Text); }
    Record& end() { return add(Kind::End, "", "", Form::Both); }

    // Lists of one kind of element.
    Record& paths(std::string_view key, std::span<const std::string> paths, ListText shown = {},
                  Form form = Form::Both);
    template <class Names>
    Record& names(std::string_view key, const Names& names, ListText shown = {}, Form form = Form::Both) {
        list(key, shown, form);
        for (const auto& each : names) name("", each, form);
        return end();
    }

    // Made empty, its room kept for the next result.
    void clear() {
        parts_.clear();
        bytes_.clear();
        lists_.clear();
    }

    std::span<const Part> parts() const { return parts_; }
    std::string_view bytes(const Part& part) const { return {bytes_.data() + part.at, part.size}; }
    const ListText& shown(const Part& list) const { return lists_[static_cast<std::size_t>(list.number)]; }
    // The index of the End of the scope that begins at `begin`.
    std::size_t endOf(std::size_t begin) const;

private:
    Record& add(Kind kind, std::string_view key, std::string_view bytes, Form form) {
        parts_.push_back(Part{kind, form, key, static_cast<std::uint32_t>(bytes_.size()),
                              static_cast<std::uint32_t>(bytes.size())});
        bytes_.append(bytes);
        return *this;
    }

    std::vector<Part> parts_;
    std::string bytes_;  // every part's, one after another
    std::vector<ListText> lists_;
};

}  // namespace tarsen::cli
