// One record, both forms: the text printer's lines (a list each element on
// a line of its own, the line's beginning again before each, a word for no
// element, what is said on standard error) and the JSON printer's object of
// the same members, exactly as written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cli/report/Record.h"
#include "cli/report/Reporter.h"

namespace tarsen::cli {
namespace {

struct Printed {
    std::string out;
    std::string err;
};

// What a reporter of the form prints of the records, through an Output as a command's.
Printed printed(bool json, const std::function<void(Reporter&)>& print) {
    char* outData = nullptr;
    char* errData = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = ::open_memstream(&outData, &outSize);
    std::FILE* err = ::open_memstream(&errData, &errSize);
    {
        Output output(out, err, Encoding::Utf8);
        const auto reporter = json ? jsonReporter(output, JsonOutput::Outer::Array) : textReporter(output);
        print(*reporter);
        reporter->finish();
    }
    std::fclose(out);
    std::fclose(err);
    Printed text{std::string(outData, outSize), std::string(errData, errSize)};
    std::free(outData);
    std::free(errData);
    return text;
}

// A name, the libraries holding it one a line, and what JSON alone has.
Record needed(const std::string& name, const std::vector<std::string>& libraries) {
    Record record;
    record.name("name", name).text(": ");
    record.paths("libraries", libraries, ListText{.none = "not found", .lines = true});
    record.list("uses", {}, Form::Json).object("").path("file", "A.BAS").number("line", 3).end().end();
    return record;
}

TEST(Record, ALinesListRepeatsTheLineItStandsInAndSaysWhenItIsEmpty) {
    const auto print = [](Reporter& reporter) {
        reporter.print(needed("DrawBox", {"a.qlb", "b\xFF.qlb"}));
        reporter.print(needed("Missing", {}));
    };
    EXPECT_EQ(printed(false, print).out, "DrawBox: a.qlb\nDrawBox: b\\xff.qlb\nMissing: not found\n");
    EXPECT_EQ(printed(true, print).out,
              "[\n"
              "  {\n"
              "    \"name\": \"DrawBox\",\n"
              "    \"libraries\": [\n"
              "      \"a.qlb\",\n"
              "      \"b\xEF\xBF\xBD.qlb\"\n"
              "    ],\n"
              "    \"libraries_bytes\": [\n"
              "      \"YS5xbGI=\",\n"
              "      \"Yv8ucWxi\"\n"
              "    ],\n"
              "    \"uses\": [\n"
              "      {\n"
              "        \"file\": \"A.BAS\",\n"
              "        \"line\": 3\n"
              "      }\n"
              "    ]\n"
              "  },\n"
              "  {\n"
              "    \"name\": \"Missing\",\n"
              "    \"libraries\": [],\n"
              "    \"uses\": [\n"
              "      {\n"
              "        \"file\": \"A.BAS\",\n"
              "        \"line\": 3\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "]\n");
}

TEST(Record, ValuesShowInTheTextAndWhatIsSaidGoesToStandardErrorOnly) {
    const auto print = [](Reporter& reporter) {
        Record record;
        record.text("entry point: ").object("entry_point").hex("cs", 0x1A).text(":").hex("ip", 16).end();
        record.text("\nsize: ").nothing("size", "none").text("\ncodes: ");
        record.list("codes", ListText{.separator = ", "}).word("", "x").word("", "y").end();
        record.list("text_only", {}, Form::Text).word("", " (text)").end();
        record.said().text("said: ").names("", std::vector<std::string>{"A", "B"}, ListText{.separator = "; "}).end();
        reporter.print(record);
        // A list of lines that is empty, with no word for it, writes nothing.
        Record nothing;
        reporter.print(nothing.path("old", "x", Form::Json).names("removed", std::vector<std::string>{},
                                                                   ListText{.each = "- ", .lines = true}));
    };
    const Printed text = printed(false, print);
    EXPECT_EQ(text.out, "entry point: 001A:0010\nsize: none\ncodes: x, y (text)\n");
    EXPECT_EQ(text.err, "tarsen: said: A; B\n");
    const Printed json = printed(true, print);
    EXPECT_EQ(json.out,
              "[\n"
              "  {\n"
              "    \"entry_point\": {\n"
              "      \"cs\": 26,\n"
              "      \"ip\": 16\n"
              "    },\n"
              "    \"size\": null,\n"
              "    \"codes\": [\n"
              "      \"x\",\n"
              "      \"y\"\n"
              "    ]\n"
              "  },\n"
              "  {\n"
              "    \"old\": \"x\",\n"
              "    \"removed\": []\n"
              "  }\n"
              "]\n");
    EXPECT_EQ(json.err, "");
}

}  // namespace
}  // namespace tarsen::cli
