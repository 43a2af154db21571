// The JSON the commands write as they go: strings that any JSON reader reads
// back as the text they were, paths that are not UTF-8, base64, and the
// layout of nested arrays and objects.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "cli/report/JsonOutput.h"

namespace tarsen::cli {
namespace {

// What a JSON output writes, through an Output as a command's.
std::string written(const std::function<void(JsonOutput&)>& write,
                    JsonOutput::Outer outer = JsonOutput::Outer::Array) {
    // open_memstream sets these two when the stream is flushed or closed. The buffer then belongs
    // to the caller and has to be released with free.
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&data, &size);
    {
        // The braces end the JSON output and the Output under it before the stream they write to
        // is closed.
        Output output(out, stderr, Encoding::Ascii);
        JsonOutput json(output, outer);
        write(json);
        // Closes the outer array or object; without any value written this still gives "[]" or
        // "{}" and a newline.
        json.finish();
    }
    // Only after this are data and size final, so the text is copied below and not earlier.
    std::fclose(out);
    std::string text(data, size);
    std::free(data);
    return text;
}

// The result of appendJsonString tells whether the bytes were UTF-8; callers who do not need it
// leave the pointer out.
std::string jsonString(std::string_view bytes, bool* utf8 = nullptr) {
    std::string out;
    const bool wasUtf8 = appendJsonString(out, bytes);
    if (utf8) *utf8 = wasUtf8;
    return out;
}

TEST(JsonOutput, StringsReadBackExactlyWithNoControlByteRaw) {
    // Every ASCII byte, the C1 controls and characters of two, three and four bytes.
    std::string text;
    for (int byte = 0; byte < 0x80; ++byte) text += static_cast<char>(byte);
    // U+0080 to U+009F are the byte 0xC2 followed by 0x80 to 0x9F.
    for (char32_t c1 = 0x80; c1 < 0xA0; ++c1) text += {'\xC2', static_cast<char>(c1)};
    // The edges: U+00A0 is the first character after the C1 controls, U+FFFF the last of three
    // bytes and U+10FFFF the last of all.
    text += "\xC2\xA0 ä ← \xEF\xBF\xBF \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF";
    bool utf8 = false;
    const std::string quoted = jsonString(text, &utf8);
    EXPECT_TRUE(utf8);
    EXPECT_EQ(nlohmann::json::parse(quoted).get<std::string>(), text);
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        const auto byte = static_cast<unsigned char>(quoted[i]);
        EXPECT_FALSE(byte < 0x20 || byte == 0x7F) << i;
        // 0xC2 before a byte below 0xA0 would be a C1 control written raw. U+00A0 itself, 0xC2
        // 0xA0, may stay as it is.
        EXPECT_FALSE(byte == 0xC2 && i + 1 < quoted.size() && static_cast<unsigned char>(quoted[i + 1]) < 0xA0) << i;
    }
    EXPECT_EQ(jsonString("a\nb\t\"\\"), R"("a\nb\t\"\\")");  // the short escapes where JSON has them
}

TEST(JsonOutput, EachByteThatIsNotUtf8IsOneReplacementCharacter) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string read;  // what a JSON reader reads
    };
    // The count matters: three bytes of an overlong form give three replacement characters, not
    // one for the sequence. In the first case the literal is split because the b would otherwise
    // be read as a digit of the hex escape.
    const Case cases[] = {
        {"a stray byte", "a\xFF" "b", "a\uFFFDb"},
        {"a lead byte without its follower", "\xC3(", "\uFFFD("},
        {"an overlong form", "\xE0\x80\xAF", "\uFFFD\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
        {"cut by the end", "x\xE2\x82", "x\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the check cannot pass on the initial
        // value.
        bool utf8 = true;
        const std::string quoted = jsonString(c.bytes, &utf8);
        EXPECT_FALSE(utf8) << c.what;
        EXPECT_EQ(nlohmann::json::parse(quoted).get<std::string>(), c.read) << c.what;
    }
}

TEST(JsonOutput, Base64OfTheStandardsVectorsAndOfEveryByte) {
    // RFC 4648, section 10.
    const std::pair<const char*, const char*> vectors[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                           {"foo", "Zm9v"},  {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                           {"foobar", "Zm9vYmFy"}};
    // One byte left over gives two equals signs, two give one, and a multiple of three gives none.
    for (const auto& [bytes, encoded] : vectors) EXPECT_EQ(base64(bytes), encoded) << bytes;
    std::string every;
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    const std::string encoded = base64(every);
    // 256 bytes are 85 groups of three and one byte more: 86 groups of four characters, 344, the
    // last one padded with two equals signs.
    EXPECT_EQ(encoded.size(), 344u);
    EXPECT_TRUE(encoded.starts_with("AAECAwQFBgcICQoL"));
    EXPECT_TRUE(encoded.ends_with("+/w=="));
}

TEST(JsonOutput, NestedArraysAndObjectsAreLaidOutAsAPrettyPrinterLaysThemOut) {
    // Three elements: an object with lists, one that error() writes whole by itself, and one with
    // a number. The bytes beside a path appear only for the one that is not UTF-8.
    const std::string text = written([](JsonOutput& json) {
        json.beginObject();
        json.path("libs/A.QLB");
        json.key("code");
        json.beginArray();
        json.name("DRAWBOX");
        json.name("\x1B\"x\\");
        json.endArray();
        json.key("data");
        json.beginArray();
        json.endArray();
        json.endObject();
        json.error("bad\xFF.qlb", "not a valid Quick Library");
        json.beginObject();
        json.path("d/B.QLB");
        json.key("code");
        json.number(2);
        json.endObject();
    });
    // ordered_json keeps the keys in the order they were written. With the plain type they would
    // be sorted, and neither the order nor the text below could be checked.
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(value, nlohmann::ordered_json::parse(R"([
        {"path": "libs/A.QLB", "code": ["DRAWBOX", "←\"x\\"], "data": []},
        {"path": "bad\ufffd.qlb", "path_bytes": "YmFk/y5xbGI=", "error": "not a valid Quick Library"},
        {"path": "d/B.QLB", "code": 2}])"));
    // The same values do not suffice: indents of two spaces, empty arrays as [] and one newline at
    // the end have to agree too.
    EXPECT_EQ(text, value.dump(2) + "\n");
    EXPECT_EQ(written([](JsonOutput&) {}), "[]\n");
}

TEST(JsonOutput, AnOuterObjectPathsUnderTheirOwnKeysListsOfPathsAndNull) {
    const std::string text = written(
        [](JsonOutput& json) {
            // The second argument replaces "path" as the key, and the key of the exact bytes
            // follows it: old_bytes.
            json.path("old\xFF.qlb", "old");
            json.path("new.qlb", "new");
            // One path that is not UTF-8 is enough for a second list with the bytes of all of
            // them, a.qlb included, so that both lists have the same positions. The list under
            // "others" needs none.
            json.paths("libraries", {"a.qlb", "b\xFE.qlb"});
            json.paths("others", {"c.qlb"});
            json.paths("none", {});
            json.key("executable_size");
            json.null();
        },
        JsonOutput::Outer::Object);
    const nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(value, nlohmann::ordered_json::parse(R"({
        "old": "old\ufffd.qlb", "old_bytes": "b2xk/y5xbGI=", "new": "new.qlb",
        "libraries": ["a.qlb", "b\ufffd.qlb"], "libraries_bytes": ["YS5xbGI=", "Yv4ucWxi"],
        "others": ["c.qlb"], "none": [], "executable_size": null})"));
    EXPECT_EQ(text, value.dump(2) + "\n");
    EXPECT_EQ(written([](JsonOutput&) {}, JsonOutput::Outer::Object), "{}\n");
}

}  // namespace
}  // namespace tarsen::cli
