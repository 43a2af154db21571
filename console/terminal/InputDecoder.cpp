#include "console/terminal/InputDecoder.h"

#include <algorithm>
#include <optional>

#include "console/machine/Keys.h"
#include "text/Cp437.h"
#include "text/Utf8.h"

namespace dos {

struct InputDecoder::Step {
    enum class Kind { Pressed, Drop, Incomplete };
    Kind kind = Kind::Incomplete;
    std::size_t length = 0;
    Key key;
};

namespace {

using Step = InputDecoder::Step;
using Kind = Step::Kind;

constexpr char Esc = '\x1b';

Step pressed(Key key, std::size_t length) { return Step{Kind::Pressed, length, std::move(key)}; }
Step dropped(std::size_t length) { return Step{Kind::Drop, length, {}}; }
Step incomplete() { return Step{}; }
Step pressedOrDropped(const std::optional<Key>& key, std::size_t length) {
    return key ? pressed(*key, length) : dropped(length);
}

// Modifier bits as xterm numbers them in its sequences (parameter = 1 + bits).
constexpr int Shift = 1;
constexpr int Alt = 2;
constexpr int Ctrl = 4;
constexpr int Meta = 8;

// A key of the cursor block or a function key, before its modifiers count.
struct BaseKey {
    int function = 0;  // F1-F12, or 0
    int scanCode = 0;  // Home 71 ... Delete 83, Shift+Tab 15
};

constexpr BaseKey functionKey(int number) { return BaseKey{number, 0}; }
constexpr BaseKey scanKey(int scanCode) { return BaseKey{0, scanCode}; }

constexpr int HomeScan = 71, UpScan = 72, PageUpScan = 73, LeftScan = 75, RightScan = 77,
              EndScan = 79, DownScan = 80, PageDownScan = 81, InsertScan = 82, DeleteScan = 83,
              BackTabScan = 15;

// The DOS code of a key with modifiers, if DOS has one.
std::optional<Key> dosKey(BaseKey base, int modifiers) {
    const bool alt = (modifiers & (Alt | Meta)) != 0;
    const bool ctrl = (modifiers & Ctrl) != 0;
    const bool shift = (modifiers & Shift) != 0;
    if (base.function != 0) {
        const int n = base.function;
        if (!alt && !ctrl && !shift) return keys::function(n);
        if (n > 10 || (alt && ctrl)) return std::nullopt;
        if (alt) return keys::extended(static_cast<unsigned char>(103 + n));
        if (ctrl) return keys::extended(static_cast<unsigned char>(93 + n));
        return keys::extended(static_cast<unsigned char>(83 + n));
    }
    if (base.scanCode == BackTabScan)
        return (modifiers & ~Shift) == 0 ? std::optional<Key>(keys::extended(BackTabScan))
                                         : std::nullopt;
    if (alt) return std::nullopt;
    if (ctrl) {
        if (shift) return std::nullopt;
        switch (base.scanCode) {
        case LeftScan: return keys::extended(115);
        case RightScan: return keys::extended(116);
        case EndScan: return keys::extended(117);
        case PageDownScan: return keys::extended(118);
        case HomeScan: return keys::extended(119);
        case PageUpScan: return keys::extended(132);
        default: return std::nullopt;
        }
    }
    // Shift does not change the code of a key of the cursor block.
    return keys::extended(static_cast<unsigned char>(base.scanCode));
}

// Alt with an ordinary key: the scan code of that key on a US keyboard.
std::optional<Key> altKey(unsigned char c) {
    static constexpr std::string_view TopRow = "qwertyuiop";   // 16-25
    static constexpr std::string_view HomeRow = "asdfghjkl";   // 30-38
    static constexpr std::string_view BottomRow = "zxcvbnm";   // 44-50
    const unsigned char lower = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
    if (auto at = TopRow.find(static_cast<char>(lower)); at != std::string_view::npos)
        return keys::extended(static_cast<unsigned char>(16 + at));
    if (auto at = HomeRow.find(static_cast<char>(lower)); at != std::string_view::npos)
        return keys::extended(static_cast<unsigned char>(30 + at));
    if (auto at = BottomRow.find(static_cast<char>(lower)); at != std::string_view::npos)
        return keys::extended(static_cast<unsigned char>(44 + at));
    // Digit row, unshifted and shifted: Alt+1 120 ... Alt+0 129, Alt+- 130, Alt+= 131.
    static constexpr std::string_view Digits = "1234567890-=";
    static constexpr std::string_view ShiftedDigits = "!@#$%^&*()_+";
    if (auto at = Digits.find(static_cast<char>(c)); at != std::string_view::npos)
        return keys::extended(static_cast<unsigned char>(120 + at));
    if (auto at = ShiftedDigits.find(static_cast<char>(c)); at != std::string_view::npos)
        return keys::extended(static_cast<unsigned char>(120 + at));
    switch (c) {
    case '[': case '{': return keys::extended(26);
    case ']': case '}': return keys::extended(27);
    case ';': case ':': return keys::extended(39);
    case '\'': case '"': return keys::extended(40);
    case '`': case '~': return keys::extended(41);
    case '\\': case '|': return keys::extended(43);
    case ',': case '<': return keys::extended(51);
    case '.': case '>': return keys::extended(52);
    case '/': case '?': return keys::extended(53);
    case 0x7F: case 0x08: return keys::extended(14);  // Alt+Backspace
    case '\r': return keys::extended(28);             // Alt+Enter
    case ' ': return Key{" "};
    default: return std::nullopt;
    }
}

// The key of "ESC [ n ~" (xterm, VTE, PuTTY, the Linux console) and of
// rxvt's "ESC [ n ^", "ESC [ n $", "ESC [ n @".
std::optional<BaseKey> tildeKey(int n, int& modifiers) {
    switch (n) {
    case 1: case 7: return scanKey(HomeScan);
    case 2: return scanKey(InsertScan);
    case 3: return scanKey(DeleteScan);
    case 4: case 8: return scanKey(EndScan);
    case 5: return scanKey(PageUpScan);
    case 6: return scanKey(PageDownScan);
    case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11);
    case 23: return functionKey(11);
    case 24: return functionKey(12);
    // rxvt and the Linux console send Shift+F3-F10 as F13-F20.
    case 25: case 26: modifiers |= Shift; return functionKey(n - 22);
    case 28: case 29: modifiers |= Shift; return functionKey(n - 23);
    case 31: case 32: case 33: case 34: modifiers |= Shift; return functionKey(n - 24);
    default: return std::nullopt;
    }
}

std::optional<BaseKey> cursorKey(char final) {
    switch (final) {
    case 'A': return scanKey(UpScan);
    case 'B': return scanKey(DownScan);
    case 'C': return scanKey(RightScan);
    case 'D': return scanKey(LeftScan);
    case 'H': return scanKey(HomeScan);
    case 'F': return scanKey(EndScan);
    case 'P': case 'Q': case 'R': case 'S': return functionKey(final - 'P' + 1);
    default: return std::nullopt;
    }
}

// The key an application-keypad key stands for ("ESC O p" is the 0 key...).
std::optional<Key> keypadKey(char final) {
    if (final >= 'p' && final <= 'y') return Key(1, static_cast<char>('0' + (final - 'p')));
    switch (final) {
    case 'M': return keys::Enter;
    case 'j': return Key{"*"};
    case 'k': return Key{"+"};
    case 'l': return Key{","};
    case 'm': return Key{"-"};
    case 'n': return Key{"."};
    case 'o': return Key{"/"};
    case 'X': return Key{"="};
    default: return std::nullopt;
    }
}

// Numeric parameters "1;5"; none when a private marker ("<", "?", ...) or
// something else stands among them.
std::optional<std::vector<int>> numbers(std::string_view parameters) {
    std::vector<int> result;
    if (parameters.empty()) return result;
    int value = 0;
    for (char c : parameters) {
        if (c == ';') {
            result.push_back(value);
            value = 0;
        } else if (c >= '0' && c <= '9') {
            value = std::min(value * 10 + (c - '0'), 100000);
        } else {
            return std::nullopt;
        }
    }
    result.push_back(value);
    return result;
}

// What a complete "ESC [ ..." or "ESC O ..." sequence means.
std::optional<Key> meaning(char introducer, std::string_view parameters, char final, int modifiers) {
    const std::optional<std::vector<int>> params = numbers(parameters);
    if (!params) return std::nullopt;
    const std::vector<int>& p = *params;
    // The modifier parameter: second in "ESC [ 1 ; 5 A", alone in the old
    // "ESC O 5 P".
    int modifierParameter = 1;
    if (p.size() >= 2) modifierParameter = p[1];
    else if (introducer == 'O' && p.size() == 1) modifierParameter = p[0];
    if (p.size() > 2) return std::nullopt;
    if (modifierParameter > 1) modifiers |= modifierParameter - 1;

    if (introducer == 'O') {
        if (auto base = cursorKey(final)) return dosKey(*base, modifiers);
        if (final >= 'a' && final <= 'd')  // rxvt: Ctrl with the arrows
            return dosKey(*cursorKey(static_cast<char>(final - 'a' + 'A')), modifiers | Ctrl);
        if (p.empty()) return keypadKey(final);
        return std::nullopt;
    }
    switch (final) {
    case 'A': case 'B': case 'C': case 'D': case 'H': case 'F':
    case 'P': case 'Q': case 'R': case 'S':
        if (!p.empty() && p[0] != 1) return std::nullopt;
        return dosKey(*cursorKey(final), modifiers);
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift with the arrows
        if (!p.empty()) return std::nullopt;
        return dosKey(*cursorKey(static_cast<char>(final - 'a' + 'A')), modifiers | Shift);
    case 'Z':
        if (!p.empty()) return std::nullopt;
        return dosKey(scanKey(BackTabScan), modifiers);
    case '~': case '^': case '$': case '@': {
        if (p.empty()) return std::nullopt;
        if (final == '^') modifiers |= Ctrl;
        if (final == '$') modifiers |= Shift;
        if (final == '@') modifiers |= Ctrl | Shift;
        if (final != '~' && p.size() > 1) return std::nullopt;
        if (auto base = tildeKey(p[0], modifiers)) return dosKey(*base, modifiers);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// A typed character beyond ASCII: its code page 437 code, if it has one.
Step typed(char32_t character, std::size_t length) {
    const std::optional<std::uint8_t> code = cp437::fromUnicode(character);
    return code ? pressed(Key(1, static_cast<char>(*code)), length) : dropped(length);
}

// A sequence that runs on this long without its final byte is noise.
constexpr std::size_t LongestSequence = 32;

// A control sequence "ESC [ ..." or "ESC O ..."; bytes[at] is the '[' or 'O'.
Step sequence(std::string_view bytes, std::size_t at, bool timedOut, int modifiers) {
    const char introducer = bytes[at];
    std::size_t i = at + 1;
    if (i == bytes.size()) {
        if (!timedOut) return incomplete();
        // Nothing followed: it was Alt with '[' or 'O'.
        if (modifiers != 0) return dropped(i);
        return pressedOrDropped(altKey(static_cast<unsigned char>(introducer)), i);
    }
    if (introducer == '[' && bytes[i] == '[') {
        // The Linux console's F1-F5: "ESC [ [ A" ... "ESC [ [ E".
        if (i + 1 == bytes.size()) return timedOut ? dropped(i + 1) : incomplete();
        const char final = bytes[i + 1];
        if (final >= 'A' && final <= 'E')
            return pressedOrDropped(dosKey(functionKey(final - 'A' + 1), modifiers), i + 2);
        return dropped(i + 2);
    }
    const std::size_t parametersStart = i;
    while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
    const std::string_view parameters = bytes.substr(parametersStart, i - parametersStart);
    // rxvt ends Shift keys with '$', which would otherwise be an intermediate byte.
    const bool rxvtShift = introducer == '[' && i < bytes.size() && bytes[i] == '$' &&
                           !parameters.empty() && numbers(parameters).has_value();
    if (!rxvtShift)
        while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
    if (i == bytes.size()) {
        if (i - at > LongestSequence) return dropped(i);
        return timedOut ? dropped(i) : incomplete();
    }
    const char final = bytes[i];
    if (!rxvtShift && (final < 0x40 || final > 0x7E)) return dropped(i);  // broken off
    const std::size_t intermediates = i - parametersStart - parameters.size();
    if (intermediates != 0) return dropped(i + 1);
    return pressedOrDropped(meaning(introducer, parameters, final, modifiers), i + 1);
}

}  // namespace

InputDecoder::InputDecoder(bool utf8, std::vector<KeyString> terminalKeys)
    : utf8_(utf8), terminalKeys_(std::move(terminalKeys)) {
    std::erase_if(terminalKeys_, [](const KeyString& k) { return k.first.empty(); });
    std::stable_sort(terminalKeys_.begin(), terminalKeys_.end(),
                     [](const KeyString& a, const KeyString& b) { return a.first.size() > b.first.size(); });
}

InputDecoder::Result InputDecoder::decode(std::string_view bytes,
                                          std::chrono::milliseconds sinceLastByte) const {
    Result result;
    const bool timedOut = sinceLastByte >= EscapeWait;
    std::size_t at = 0;
    while (at < bytes.size()) {
        Step step = next(bytes.substr(at), timedOut);
        if (step.kind == Kind::Incomplete) {
            result.rest = std::string(bytes.substr(at));
            break;
        }
        if (step.kind == Kind::Pressed) result.keys.push_back(std::move(step.key));
        at += step.length;
    }
    return result;
}

InputDecoder::Step InputDecoder::next(std::string_view bytes, bool timedOut) const {
    for (const KeyString& k : terminalKeys_)
        if (bytes.starts_with(k.first)) return pressed(k.second, k.first.size());
    if (bytes[0] == Esc) return escape(bytes, timedOut);
    return character(bytes, timedOut);
}

InputDecoder::Step InputDecoder::escape(std::string_view bytes, bool timedOut) const {
    if (bytes.size() == 1) return timedOut ? pressed(keys::Escape, 1) : incomplete();
    const unsigned char c = static_cast<unsigned char>(bytes[1]);
    if (c == '[' || c == 'O') return sequence(bytes, 1, timedOut, 0);
    if (c == Esc) {
        // ESC ESC [ ...: Alt with a key that sends a sequence (rxvt); otherwise
        // the first ESC was the Esc key.
        if (bytes.size() == 2) return timedOut ? pressed(keys::Escape, 1) : incomplete();
        if (bytes[2] == '[' || bytes[2] == 'O') {
            Step step = sequence(bytes.substr(1), 1, timedOut, Alt);
            if (step.kind != Kind::Incomplete) ++step.length;
            return step;
        }
        return pressed(keys::Escape, 1);
    }
    if (c >= 0x80) {
        // Alt with a character beyond ASCII: no DOS code; drop it whole.
        Step inner = character(bytes.substr(1), timedOut);
        if (inner.kind == Kind::Incomplete) return inner;
        return dropped(1 + inner.length);
    }
    return pressedOrDropped(altKey(c), 2);
}

InputDecoder::Step InputDecoder::character(std::string_view bytes, bool timedOut) const {
    const unsigned char c = static_cast<unsigned char>(bytes[0]);
    switch (c) {
    case 0x03: return pressed(BreakKey, 1);
    case 0x7F: case 0x08: return pressed(keys::Backspace, 1);
    case '\r': return pressed(keys::Enter, bytes.size() > 1 && bytes[1] == '\n' ? 2 : 1);
    case '\n': return pressed(keys::Enter, 1);
    case 0x00: return dropped(1);
    default: break;
    }
    if (c < 0x80) return pressed(Key(1, static_cast<char>(c)), 1);
    if (!utf8_) return typed(c, 1);  // Latin-1
    const Utf8Decoded decoded = decodeUtf8(bytes);
    if (decoded.kind == Utf8Decoded::Kind::Character) return typed(decoded.character, decoded.length);
    // A character cut short may be completed by the bytes still to come.
    if (decoded.kind == Utf8Decoded::Kind::Cut && !timedOut) return incomplete();
    return dropped(decoded.length);
}

}  // namespace dos
