// Any typed line, editing keys included: ReadItem never crashes, and every
// item it takes keeps the rules of one item (leading blanks and tabs gone; an
// unquoted item holds no comma and ends in no blank; a quoted one no quote),
// as does every item parseItem takes from the raw bytes. A line of plain
// characters gives exactly the item parseItem takes from it.
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>

#include "console/Console.h"
#include "console/machine/LineEditor.h"
#include "console/machine/LineItem.h"
#include "tests/fuzz/FuzzConsole.h"

namespace {

bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The rules one item keeps, taken from line.
void checkItem(const dos::Text& item, const dos::Text& line) {
    std::size_t at = 0;
    while (at < line.size() && isBlankOrTab(line[at])) ++at;
    if (line.find(item) == dos::Text::npos) std::abort();
    if (at < line.size() && line[at] == '"') {
        if (item.find('"') != dos::Text::npos) std::abort();
        if (line.compare(at + 1, item.size(), item) != 0) std::abort();
    } else {
        if (item.find(',') != dos::Text::npos) std::abort();
        if (!item.empty() && (isBlankOrTab(item.front()) || item.back() == ' ')) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static dos::fuzz_support::FuzzConsole setup;
    const dos::Text line(reinterpret_cast<const char*>(data), size);
    const std::optional<dos::Text> parsed = dos::parseItem(line);
    if (parsed) {
        checkItem(*parsed, line);
    } else if (line.find(',') == dos::Text::npos && line.find('"') == dos::Text::npos) {
        std::abort();  // only a comma or what follows a closing quote refuses a line
    }

    // The same bytes typed: a zero byte and the next make an extended key;
    // Enter ends a line, the break key is left out, and Enter ends the last.
    bool plain = true;
    std::deque<dos::Key>& keys = setup.backend.keys;
    keys.clear();
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(data[i]);
        if (byte == 3) continue;
        if (byte < 32 && byte != '\t') plain = false;
        if (byte == 0 && i + 1 < size) {
            keys.push_back(dos::Key{'\0', static_cast<char>(data[++i])});
        } else {
            keys.push_back(dos::Key(1, static_cast<char>(byte)));
        }
    }
    keys.push_back("\r");
    dos::Console& console = *setup.console;
    console.ClearScreen();
    std::optional<dos::Text> item;
    try {
        item = console.ReadItem("");
    } catch (const dos::fuzz_support::ScriptedBackend::OutOfKeys&) {
        // Every line typed was refused.
    }
    if (plain) {
        dos::Text typed;
        for (char c : line)
            if (c != 3 && typed.size() < dos::LineEditor::MaxLength) typed += c;
        if (item != dos::parseItem(typed)) std::abort();
    }
    if (item && item->size() > dos::LineEditor::MaxLength) std::abort();
    return 0;
}
