/*
 * Feeds terminal byte strings to InputDecoder::decode, together with the time since the last byte,
 * and compares the keys and the unfinished rest that come back. The decoder is const and carries
 * nothing from call to call: a caller puts rest in front of the next bytes and decodes again. One
 * table of sequences serves two tests, first decoded whole after a long wait, then cut in two with
 * no wait. The remaining tests cover the wait itself, terminfo strings, Latin-1 input and overlong
 * garbage.
 */
#include "console/terminal/InputDecoder.h"

#include <gtest/gtest.h>

#include "console/machine/Keys.h"

namespace dos {
namespace {

using std::chrono::milliseconds;

// Takes the scan code as a plain decimal number, so a table row can say ext(72) for Up.
Key ext(int scanCode) { return keys::extended(static_cast<unsigned char>(scanCode)); }
Key ch(char c) { return Key(1, c); }

// Turns keys into text that stays readable in a failure message even for control bytes: the keys a
// and b give "[97][98]", and a key of several bytes has commas inside its brackets. No keys at all
// give an empty string.
std::string shown(const std::vector<Key>& keys) {
    std::string out;
    for (const Key& key : keys) {
        out += "[";
        // Without the cast, a code such as \x82 would print as -126 instead of 130 where char is
        // signed.
        for (std::size_t i = 0; i < key.size(); ++i)
            out += (i ? "," : "") + std::to_string(static_cast<unsigned char>(key[i]));
        out += "]";
    }
    return out;
}

// One sequence and the keys it must give; an empty list means the bytes are dropped without a key.
struct Case {
    const char* terminal;
    // A std::string, so that the NUL row can hold a zero byte, which a plain literal would end at.
    // Some rows split their literal, as in "\x1b" "a", because the letter a would otherwise be
    // read as one more hex digit of the escape.
    std::string bytes;
    std::vector<Key> keys;
};

// What terminals send, after the Esc wait has passed.
const std::vector<Case> Sequences = {
    // xterm and VTE terminals (GNOME Terminal, ...), normal and application cursor mode.
    {"xterm Up", "\x1b[A", {ext(72)}},
    {"xterm Down", "\x1b[B", {ext(80)}},
    {"xterm Right", "\x1b[C", {ext(77)}},
    {"xterm Left", "\x1b[D", {ext(75)}},
    {"xterm Home", "\x1b[H", {ext(71)}},
    {"xterm End", "\x1b[F", {ext(79)}},
    {"xterm app Up", "\x1bOA", {ext(72)}},
    {"xterm app Home", "\x1bOH", {ext(71)}},
    {"xterm app End", "\x1bOF", {ext(79)}},
    {"xterm F1", "\x1bOP", {ext(59)}},
    {"xterm F2", "\x1bOQ", {ext(60)}},
    {"xterm F3", "\x1bOR", {ext(61)}},
    {"xterm F4", "\x1bOS", {ext(62)}},
    {"xterm F5", "\x1b[15~", {ext(63)}},
    {"xterm F6", "\x1b[17~", {ext(64)}},
    {"xterm F9", "\x1b[20~", {ext(67)}},
    {"xterm F10", "\x1b[21~", {ext(68)}},
    {"xterm F11", "\x1b[23~", {ext(133)}},
    {"xterm F12", "\x1b[24~", {ext(134)}},
    {"xterm Insert", "\x1b[2~", {ext(82)}},
    {"xterm Delete", "\x1b[3~", {ext(83)}},
    {"xterm PgUp", "\x1b[5~", {ext(73)}},
    {"xterm PgDn", "\x1b[6~", {ext(81)}},
    {"xterm Shift+F1", "\x1b[1;2P", {ext(84)}},
    {"xterm Ctrl+F1", "\x1b[1;5P", {ext(94)}},
    {"xterm Alt+F1", "\x1b[1;3P", {ext(104)}},
    {"xterm Shift+F5", "\x1b[15;2~", {ext(88)}},
    {"xterm Shift+F10", "\x1b[21;2~", {ext(93)}},
    {"xterm Ctrl+F10", "\x1b[21;5~", {ext(103)}},
    {"xterm Alt+F10", "\x1b[21;3~", {ext(113)}},
    {"xterm Ctrl+Left", "\x1b[1;5D", {ext(115)}},
    {"xterm Ctrl+Right", "\x1b[1;5C", {ext(116)}},
    {"xterm Ctrl+End", "\x1b[1;5F", {ext(117)}},
    {"xterm Ctrl+PgDn", "\x1b[6;5~", {ext(118)}},
    {"xterm Ctrl+Home", "\x1b[1;5H", {ext(119)}},
    {"xterm Ctrl+PgUp", "\x1b[5;5~", {ext(132)}},
    {"xterm Shift+Up is Up", "\x1b[1;2A", {ext(72)}},
    {"xterm Shift+Tab", "\x1b[Z", {ext(15)}},
    {"VTE Shift+F2", "\x1b[1;2Q", {ext(85)}},
    {"old xterm Shift+F1", "\x1bO2P", {ext(84)}},
    // Meta (modifier bit 8, parameters 9 to 16) counts as Alt, alone or with it.
    {"xterm Meta+F1", "\x1b[1;9P", {ext(104)}},
    {"xterm Meta+F10", "\x1b[21;9~", {ext(113)}},
    {"xterm Meta+Alt+F1", "\x1b[1;11P", {ext(104)}},
    {"xterm Meta+Up has no DOS code, as Alt+Up", "\x1b[1;9A", {}},
    {"xterm Meta+Ctrl+F1 has no DOS code, as Ctrl+Alt+F1", "\x1b[1;13P", {}},
    // rxvt.
    {"rxvt Home", "\x1b[7~", {ext(71)}},
    {"rxvt End", "\x1b[8~", {ext(79)}},
    {"rxvt F1", "\x1b[11~", {ext(59)}},
    {"rxvt F4", "\x1b[14~", {ext(62)}},
    {"rxvt Shift+F3", "\x1b[25~", {ext(86)}},
    {"rxvt Shift+F10", "\x1b[34~", {ext(93)}},
    {"rxvt Ctrl+F1", "\x1b[11^", {ext(94)}},
    {"rxvt Ctrl+F10", "\x1b[21^", {ext(103)}},
    {"rxvt Shift+Insert", "\x1b[2$", {ext(82)}},
    {"rxvt Shift+Up", "\x1b[a", {ext(72)}},
    {"rxvt Ctrl+Left", "\x1bOd", {ext(115)}},
    {"rxvt Alt+F1", "\x1b\x1b[11~", {ext(104)}},
    // PuTTY (default and VT100+ modes).
    {"PuTTY Home", "\x1b[1~", {ext(71)}},
    {"PuTTY End", "\x1b[4~", {ext(79)}},
    {"PuTTY F1", "\x1b[11~", {ext(59)}},
    // The Linux console.
    {"linux F1", "\x1b[[A", {ext(59)}},
    {"linux F5", "\x1b[[E", {ext(63)}},
    {"linux F6", "\x1b[17~", {ext(64)}},
    {"linux Shift+F4", "\x1b[26~", {ext(87)}},
    // tmux and screen.
    {"tmux Home", "\x1b[1~", {ext(71)}},
    {"tmux End", "\x1b[4~", {ext(79)}},
    {"tmux F1", "\x1bOP", {ext(59)}},
    {"tmux Delete", "\x1b[3~", {ext(83)}},
    {"tmux Ctrl+Left", "\x1b[1;5D", {ext(115)}},
    // Keypad in application mode.
    {"keypad Enter", "\x1bOM", {keys::Enter}},
    {"keypad 7", "\x1bOw", {ch('7')}},
    {"keypad minus", "\x1bOm", {ch('-')}},
    // Alt is ESC and the key.
    {"Alt+A", "\x1b" "a", {ext(30)}},
    {"Alt+Shift+X", "\x1bX", {ext(45)}},
    {"Alt+Q", "\x1bq", {ext(16)}},
    {"Alt+M", "\x1bm", {ext(50)}},
    {"Alt+1", "\x1b" "1", {ext(120)}},
    {"Alt+0", "\x1b" "0", {ext(129)}},
    {"Alt+-", "\x1b-", {ext(130)}},
    {"Alt+=", "\x1b=", {ext(131)}},
    {"Alt+,", "\x1b,", {ext(51)}},
    {"Alt+.", "\x1b.", {ext(52)}},
    {"Alt+;", "\x1b;", {ext(39)}},
    {"Alt+Backspace", "\x1b\x7f", {ext(14)}},
    {"Alt+Enter", "\x1b\r", {ext(28)}},
    // Ordinary keys.
    {"Ctrl+C is the break key", "\x03", {BreakKey}},
    {"Backspace 127", "\x7f", {keys::Backspace}},
    {"Backspace 8", "\x08", {keys::Backspace}},
    {"Enter CR", "\r", {keys::Enter}},
    {"Enter LF", "\n", {keys::Enter}},
    {"Enter CR LF is one Enter", "\r\n", {keys::Enter}},
    {"Tab", "\t", {keys::Tab}},
    {"Ctrl+A", "\x01", {ch('\x01')}},
    {"Ctrl+Z", "\x1a", {ch('\x1a')}},
    {"letters", "aZ ", {ch('a'), ch('Z'), ch(' ')}},
    {"Esc alone", "\x1b", {keys::Escape}},
    {"Esc twice", "\x1b\x1b", {keys::Escape, keys::Escape}},
    {"Alt+[ alone", "\x1b[", {ext(26)}},
    {"Alt+O alone", "\x1bO", {ext(24)}},
    {"keys in a row", "ab\x1b[Ac\x1bOP\r", {ch('a'), ch('b'), ext(72), ch('c'), ext(59), keys::Enter}},
    // Typed UTF-8 to code page 437.
    {"e acute", "\xc3\xa9", {ch('\x82')}},
    {"sharp s", "\xc3\x9f", {ch('\xe1')}},
    {"box line", "\xe2\x94\x80", {ch('\xc4')}},
    {"pound", "\xc2\xa3", {ch('\x9c')}},
    // Dropped whole, never turned into letters.
    {"unknown tilde key", "\x1b[99~", {}},
    {"unknown final", "\x1b[1;9X", {}},
    {"too many parameters", "\x1b[1;2;3A", {}},
    {"device attributes reply", "\x1b[?1;2c", {}},
    {"SGR mouse report", "\x1b[<0;10;5M", {}},
    {"focus in", "\x1b[I", {}},
    {"unknown SS3", "\x1bOz", {}},
    {"intermediate byte", "\x1b[1 q", {}},
    {"Alt+Up has no DOS code", "\x1b[1;3A", {}},
    {"Ctrl+Alt+F1 has no DOS code", "\x1b[1;7P", {}},
    {"Shift+F11 has no DOS code", "\x1b[23;2~", {}},
    {"Ctrl+Up has no DOS code", "\x1b[1;5A", {}},
    {"Alt+Ctrl+A has no DOS code", "\x1b\x01", {}},
    {"Alt+e acute", "\x1b\xc3\xa9", {}},
    {"unknown then a letter", "\x1b[99~P", {ch('P')}},
    {"Linux console unknown", "\x1b[[Z", {}},
    {"euro has no code", "\xe2\x82\xac", {}},
    {"smiley typed is no control key", "\xe2\x98\xba", {}},
    {"bad UTF-8 lead", "\xff" "a", {ch('a')}},
    {"broken UTF-8", "\xc3" "a", {ch('a')}},
    // Only the shortest form is a character: a longer one is no key.
    {"overlong e acute", "\xe0\x83\xa9" "a", {ch('a')}},
    {"overlong A", "\xf0\x80\x81\x81" "a", {ch('a')}},
    {"NUL", std::string(1, '\0'), {}},
};

TEST(InputDecoder, SequencesOfEveryTerminalKind) {
    const InputDecoder decoder;
    for (const Case& c : Sequences) {
        // 100 ms is well past the 25 ms at which a lone Esc is settled, so nothing may be left
        // waiting and rest must be empty.
        const InputDecoder::Result result = decoder.decode(c.bytes, milliseconds{100});
        EXPECT_EQ(shown(result.keys), shown(c.keys)) << c.terminal;
        EXPECT_EQ(result.rest, "") << c.terminal;
    }
}

TEST(InputDecoder, EveryKnownSequenceWaitsWhenCutShort) {
    // Arriving in two reads, a sequence gives the same key once complete and
    // nothing before.
    const InputDecoder decoder;
    for (const Case& c : Sequences) {
        // Keeps the rows that start with ESC, have at least two bytes to cut between and give
        // exactly one key, so that any key from the first part is known to be too early.
        if (c.bytes.size() < 2 || c.bytes[0] != '\x1b' || c.keys.size() != 1) continue;
        // Decoded with no wait, a row such as "\x1b[" stays in rest because it may be Alt+[ or the
        // start of a longer sequence. Such rows cannot complete at 0 ms and are left to the test
        // of the wait.
        if (!decoder.decode(c.bytes, milliseconds{0}).rest.empty()) continue;  // needs the wait
        // Tries each place to cut: the three bytes of "\x1b[A" are split after the first and after
        // the second.
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            const InputDecoder::Result first = decoder.decode(c.bytes.substr(0, cut), milliseconds{0});
            EXPECT_TRUE(first.keys.empty()) << c.terminal << " cut " << cut;
            // Joins the parts as a reader of the terminal must. If rest had lost any byte of the
            // first part, the key would come out wrong here.
            const InputDecoder::Result second =
                decoder.decode(first.rest + c.bytes.substr(cut), milliseconds{0});
            EXPECT_EQ(shown(second.keys), shown(c.keys)) << c.terminal << " cut " << cut;
        }
    }
}

// Pins the wait to the millisecond: at 24 ms Esc is still held, at 25 ms it is a key. Finished
// keys do not wait with it, so "a\x1b" gives the a at once and keeps only the Esc.
TEST(InputDecoder, EscAloneBecomesEscOnlyAfterTheWait) {
    const InputDecoder decoder;
    // Input and expected outcome of one call. sinceLastByte is in milliseconds, and rest is what
    // must be handed back for the next call.
    struct Wait {
        std::string bytes;
        int sinceLastByte;
        std::vector<Key> keys;
        std::string rest;
    };
    for (const Wait& w : std::vector<Wait>{
             {"\x1b", 0, {}, "\x1b"},
             {"\x1b", 24, {}, "\x1b"},
             {"\x1b", 25, {keys::Escape}, ""},
             {"a\x1b", 5, {ch('a')}, "\x1b"},
             {"\x1b[", 5, {}, "\x1b["},
             {"\x1b[1;5", 5, {}, "\x1b[1;5"},
             {"\x1b[1;5", 30, {}, ""},  // cut off for good: dropped, not typed
             {"\x1b[[", 30, {}, ""},
             {"\xc3", 5, {}, "\xc3"},
             {"\xc3", 30, {}, ""},
         }) {
        const InputDecoder::Result result = decoder.decode(w.bytes, milliseconds{w.sinceLastByte});
        EXPECT_EQ(shown(result.keys), shown(w.keys)) << w.bytes << " after " << w.sinceLastByte;
        // Checked beside the keys because no keys can mean either held or dropped: "\x1b[1;5"
        // gives none at 5 ms and none at 30 ms, but only the first keeps its bytes.
        EXPECT_EQ(result.rest, w.rest) << w.bytes << " after " << w.sinceLastByte;
    }
}

TEST(InputDecoder, TerminfoKeyStringsComeFirst) {
    const InputDecoder plain;
    // The pairs add a sequence the plain decoder drops and one it already knows, the Home of the
    // PuTTY rows.
    const InputDecoder withTerminfo(true, {{"\x1b[17z", keys::function(6)}, {"\x1b[1~", keys::Home}});
    EXPECT_EQ(shown(plain.decode("\x1b[17z", milliseconds{100}).keys), "");
    // The x behind the sequence must come out as its own key, which shows that a terminfo match
    // takes exactly its own bytes.
    EXPECT_EQ(shown(withTerminfo.decode("\x1b[17zx", milliseconds{100}).keys),
              shown({keys::function(6), ch('x')}));
    EXPECT_EQ(shown(withTerminfo.decode("\x1b[1~", milliseconds{100}).keys), shown({keys::Home}));
}

TEST(InputDecoder, Latin1TerminalsTypeLatin1) {
    // With false each byte is a character by itself. That is why 0 ms is enough below: in UTF-8,
    // \xe9 would be a lead byte waiting for more.
    const InputDecoder decoder(false);
    // The Latin-1 bytes for e acute and pound end in the same code page 437 codes, \x82 and \x9c,
    // as their UTF-8 forms in the table.
    EXPECT_EQ(shown(decoder.decode("\xe9\xa3" "a", milliseconds{0}).keys),
              shown({ch('\x82'), ch('\x9c'), ch('a')}));
    // \x80 is a control code in Latin-1, not a printable character, so it gives no key.
    EXPECT_EQ(shown(decoder.decode("\x80", milliseconds{0}).keys), "");
}

TEST(InputDecoder, LongGarbageAfterEscIsDroppedNotKept) {
    const InputDecoder decoder;
    // 102 bytes that never reach a final byte, so by form this is still an unfinished sequence.
    const std::string noise = "\x1b[" + std::string(100, '1');
    const InputDecoder::Result result = decoder.decode(noise, milliseconds{0});
    EXPECT_TRUE(result.keys.empty());
    // At 0 ms an unfinished sequence is normally kept whole. The bound shows that there is a limit
    // to this; without one, rest would grow with each read while such bytes kept coming.
    EXPECT_LT(result.rest.size(), 40u);
}

}  // namespace
}  // namespace dos
