// The console's screen and keyboard operations on the memory back-end:
// ReadLine editing, ReadItem, ShowScreenImage, the clock, WaitForKey and the
// break key.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>

#include "console/Console.h"
#include "console/machine/Keys.h"
#include "console/machine/ScreenImage.h"
#include "tests/support/DriveConfig.h"
#include "tests/support/HostFiles.h"
#include "tests/support/LocalTime.h"
#include "tests/support/MemoryBackend.h"

namespace dos {
namespace {

using test_support::TemporaryDirectory;

// Every key of a burst arrives in one read, as when keys are typed faster
// than the program reads them; the other keys come from the script.
class BurstBackend : public MemoryBackend {
public:
    // The keys wait here until the next readKeys(), which hands them all over at once. A second
    // call before that read replaces the first set.
    void burst(std::vector<Key> keys) { burst_ = std::move(keys); }
    void readKeys(std::deque<Key>& queue, std::chrono::milliseconds maxWait) override {
        // A waiting burst goes in whole and the read returns without touching the script or
        // waiting maxWait. Clearing it makes it count once, so the next read falls through to the
        // scripted keys.
        if (!burst_.empty()) {
            queue.insert(queue.end(), burst_.begin(), burst_.end());
            burst_.clear();
            return;
        }
        MemoryBackend::readKeys(queue, maxWait);
    }
    void present(const Screen& screen) override {
        MemoryBackend::present(screen);
        if (screen.cursorVisible()) ++presentsWithCursor;
    }
    // A clock that runs on by a millisecond at every look, as a real one does
    // while the program works.
    Clock::time_point now() override {
        // Moves the stored time, so the step stays after the call. With running off, the time a
        // test set stands still here, which the tests that compare exact times need.
        if (running) MemoryBackend::setTime(MemoryBackend::now() + std::chrono::milliseconds{1});
        return MemoryBackend::now();
    }
    int presentsWithCursor = 0;
    bool running = false;

private:
    std::vector<Key> burst_;
};

// Member order matters: config reads drive, and console is built from backend and config, so each
// must be declared after what it uses. Destruction runs the other way, so the console ends while
// its back-end still exists.
struct ConsoleFixture {
    TemporaryDirectory drive;
    BurstBackend backend;
    HostConfig config = [this] {
        HostConfig c = test_support::driveConfigAt(drive.path());
        c.printer = drive / "printer.out";
        return c;
    }();
    Console console{backend, config};

    // Returns the full width of a row, counted from 1, blanks included. Tests therefore cut it
    // with substr and often take one blank more than the text, to show that nothing is left behind
    // it.
    std::string row(int row) const {
        std::string text;
        for (int column = 1; column <= ScreenColumns; ++column)
            text += static_cast<char>(console_().screen().at(row, column).character);
        return text;
    }
    // Lets the const row() reach the console. Casting const away is defined here because the tests
    // create their fixtures as non-const objects.
    Console& console_() const { return const_cast<Console&>(console); }
    // Adds the keys to the back-end's script in order. The tests queue their keys before the call
    // that reads them, since that call does not return until it has its input.
    void press(const std::vector<Key>& keys) {
        for (const Key& key : keys) backend.press(key);
    }
};

// Parentheses are needed: they choose the count-and-character form, one copy of c. Braces could be
// taken as a list of two characters.
Key text(char c) { return Key(1, c); }

TEST(ReadLine, Editing) {
    using namespace keys;
    // The keys leave out Enter, which the loop adds to every case.
    struct Case {
        const char* what;
        std::vector<Key> keys;
        const char* line;
    };
    const Key a = text('a'), b = text('b'), c = text('c'), X = text('X'), Y = text('Y');
    // Example, "Insert overwrites": Home puts the caret on a, Insert switches to overwriting, X
    // replaces a and Y replaces b, so "XYc" is left. Each case gets a new fixture, so the insert
    // mode and the screen do not carry over.
    for (const Case& k : std::vector<Case>{
             {"typed", {a, b, c}, "abc"},
             {"Left inserts before", {a, b, c, Left, Left, X}, "aXbc"},
             {"Home", {a, b, c, Home, X}, "Xabc"},
             {"End", {a, b, c, Home, End, X}, "abcX"},
             {"Insert overwrites", {a, b, c, Home, Insert, X, Y}, "XYc"},
             {"Insert twice inserts", {a, b, c, Home, Insert, Insert, X}, "Xabc"},
             {"overwrite past the end appends", {a, Insert, X, Y}, "aXY"},
             {"Backspace", {a, b, c, Left, Backspace}, "ac"},
             {"Backspace at the start", {a, Home, Backspace}, "a"},
             {"Delete", {a, b, c, Home, Delete}, "bc"},
             {"Delete at the end", {a, b, Delete}, "ab"},
             {"Right at the end", {a, Right, b}, "ab"},
             {"Right moves on", {a, b, Home, Right, X}, "aXb"},
             {"Esc clears", {a, b, c, Escape, X}, "X"},
             {"other keys do nothing", {a, Up, Down, function(1), PageUp, text('\x01'), b}, "ab"},
             {"code page characters", {text('\x82'), text('\xC4')}, "\x82\xC4"},
         }) {
        ConsoleFixture f;
        f.press(k.keys);
        f.backend.press(Enter);
        EXPECT_EQ(f.console.ReadLine("? ", false), k.line) << k.what;
        // The length is the two-character prompt, the text and one column more. For "ac" after
        // Backspace that is five columns, "? ac ", and the last blank proves the old c was erased.
        EXPECT_EQ(f.row(1).substr(0, 2 + std::strlen(k.line) + 1), std::string("? ") + k.line + " ") << k.what;
    }
}

TEST(ReadLine, ShrinkingTextIsErasedFromTheScreen) {
    ConsoleFixture f;
    f.backend.type("abcdef");
    // Home and two Deletes remove a and b. The text first filled columns 7 to 12 and now ends at
    // 10, so the blanks checked at 11 and 12 are where e and f stood.
    f.press({keys::Home, keys::Delete, keys::Delete, keys::Enter});
    EXPECT_EQ(f.console.ReadLine("Name: ", false), "cdef");
    EXPECT_EQ(f.row(1).substr(0, 14), "Name: cdef    ");
}

TEST(ReadLine, At255CharactersFurtherKeysBeep) {
    ConsoleFixture f;
    f.backend.type(std::string(255, 'x') + "yz");
    // The third beep is for w: a full line refuses a key at its start too, instead of pushing the
    // last x off the end.
    f.press({keys::Home, text('w'), keys::Enter});
    EXPECT_EQ(f.console.ReadLine("", false), std::string(255, 'x'));
    EXPECT_EQ(f.backend.beeps(), 3);
}

TEST(ReadLine, CursorGoesToTheNextRowUnlessItStays) {
    ConsoleFixture f;
    f.backend.type("abc\r");
    f.console.Locate(5, 1);
    EXPECT_EQ(f.console.ReadLine("Path: ", false), "abc");
    EXPECT_EQ(f.console.screen().row(), 6);
    EXPECT_EQ(f.console.screen().column(), 1);

    f.backend.type("xy");
    // Home leaves the caret on x, in column 7, so that the column checked below can tell the end
    // of the text (6 + 2 + 1 = 9) from the caret.
    f.press({keys::Home, keys::Enter});
    f.console.Locate(10, 1);
    EXPECT_EQ(f.console.ReadLine("Name: ", true), "xy");
    EXPECT_EQ(f.console.screen().row(), 10);
    EXPECT_EQ(f.console.screen().column(), 9);  // after the text, not at the caret
}

TEST(ReadLine, CursorShowsOnlyWhileTyping) {
    ConsoleFixture f;
    f.backend.type("ab\r");
    f.console.ReadLine("? ", false);
    EXPECT_GT(f.backend.presentsWithCursor, 0);
    EXPECT_FALSE(f.console.screen().cursorVisible());
}

TEST(ReadLine, TextPassingColumn80GoesOnOnTheNextRowAndScrolls) {
    ConsoleFixture f;
    f.console.Locate(23, 1);
    f.console.PrintText("above", Ending::None);
    f.console.Locate(24, 1);
    // The six-character prompt and 74 letters fill the 80 columns exactly, so the first b is the
    // character that has to wrap.
    const std::string typed = std::string(74, 'a') + std::string(20, 'b');
    f.backend.type(typed + "\r");
    EXPECT_EQ(f.console.ReadLine("Name: ", false), typed);
    // The line filled row 24, scrolled it up and went on on row 24; Enter
    // then scrolled once more.
    EXPECT_EQ(f.row(21).substr(0, 6), "above ");
    EXPECT_EQ(f.row(22), "Name: " + std::string(74, 'a'));
    EXPECT_EQ(f.row(23).substr(0, 21), std::string(20, 'b') + " ");
    EXPECT_EQ(f.row(24), std::string(80, ' '));
    EXPECT_EQ(f.console.screen().row(), 24);
    EXPECT_EQ(f.console.screen().column(), 1);
}

TEST(ReadLine, EditingAWrappedLineFollowsItAfterTheScroll) {
    ConsoleFixture f;
    f.console.Locate(24, 1);
    // 85 letters take a full row and five columns of the next, and the wrap on row 24 scrolls the
    // first part to row 23. Home must follow it there.
    f.backend.type(std::string(85, 'a'));
    f.press({keys::Home, text('X'), keys::End, keys::Backspace, keys::Enter});
    EXPECT_EQ(f.console.ReadLine("", false), "X" + std::string(84, 'a'));
    // X makes 86 characters and pushes a sixth letter onto the second row; Backspace at the end
    // removes it again. Enter then scrolls both rows up by one, to 22 and 23.
    EXPECT_EQ(f.row(22), "X" + std::string(79, 'a'));
    EXPECT_EQ(f.row(23).substr(0, 6), "aaaaa ");
}

TEST(ReadLine, ALineOnRow25EndsAtColumn80) {
    ConsoleFixture f;
    f.console.Locate(24, 1);
    f.console.PrintText("above", Ending::None);
    f.console.Locate(25, 1);
    // Prompt and 74 letters reach column 80. On row 25 the line cannot go on to another row, so b
    // and c are refused with a beep each and Enter still ends the line.
    f.backend.type(std::string(74, 'a') + "bc\r");
    EXPECT_EQ(f.console.ReadLine("Name: ", true), std::string(74, 'a'));
    EXPECT_EQ(f.backend.beeps(), 2);
    EXPECT_EQ(f.row(24).substr(0, 6), "above ");  // nothing scrolled
    EXPECT_EQ(f.row(25), "Name: " + std::string(74, 'a'));
}

TEST(ReadLine, PromptFillingItsRowStartsTheTextOnTheNextRow) {
    ConsoleFixture f;
    f.backend.type("ok\r");
    EXPECT_EQ(f.console.ReadLine(std::string(80, '-'), false), "ok");
    EXPECT_EQ(f.row(2).substr(0, 3), "ok ");
}

TEST(ReadItem, OneItemFromTheLine) {
    struct Case {
        const char* typed;
        const char* item;
    };
    // Blanks and tabs around the item go, and so do the quotes, but a comma inside quotes belongs
    // to the item. A quote left open runs to the end of the line, and an empty line is a valid
    // empty item.
    for (const Case& c : {Case{"hello", "hello"}, Case{"  hello  ", "hello"}, Case{"\t x", "x"},
                          Case{"\"a, b\"", "a, b"}, Case{"  \"quoted\"  ", "quoted"},
                          Case{"\"open", "open"}, Case{"", ""}, Case{"C:\\LIBS", "C:\\LIBS"}}) {
        ConsoleFixture f;
        f.backend.type(std::string(c.typed) + "\r");
        EXPECT_EQ(f.console.ReadItem("? "), c.item) << c.typed;
        EXPECT_EQ(f.console.screen().row(), 2) << c.typed;
    }
}

TEST(ReadItem, MoreThanOneItemIsRedoneFromStart) {
    // Text after a closing quote counts as a second item even without a comma, and "a," has an
    // empty second item. All of them are refused, and "ok" answers the repeated prompt.
    for (const char* typed : {"a,b", "\"a\" b", "\"a\",b", "a,"}) {
        ConsoleFixture f;
        f.backend.type(std::string(typed) + "\r" + "ok\r");
        EXPECT_EQ(f.console.ReadItem("Name? "), "ok") << typed;
        EXPECT_EQ(f.row(1).substr(0, 6 + std::strlen(typed)), std::string("Name? ") + typed);
        EXPECT_EQ(f.row(2), std::string(80, ' ')) << typed;
        EXPECT_EQ(f.row(3).substr(0, 16), "Redo from start ") << typed;
        EXPECT_EQ(f.row(4).substr(0, 9), "Name? ok ") << typed;
        EXPECT_EQ(f.console.screen().row(), 5);
    }
}

// Builds a file image: a mark byte, three words with the low byte first, then the data, so 0xB800
// becomes 00 B8. The length is not taken from data, which lets tests pass a header that disagrees
// with it.
Text image(unsigned segment, unsigned offset, unsigned length, const Text& data) {
    Text file = "\xFD";
    for (unsigned word : {segment, offset, length}) {
        file += static_cast<char>(word & 0xFF);
        file += static_cast<char>(word >> 8);
    }
    return file + data;
}

TEST(ShowScreenImage, DataGoesToTheCellTheOffsetNames) {
    Screen screen;
    // A colour and cursor position unlike those the image uses, so the checks at the end can show
    // that drawing leaves both alone.
    screen.setColour(2, 0, 0);
    screen.locate(7, 9);
    // Offset / 2 = (row - 1) * 80 + column - 1: row 3, column 5.
    showScreenImage(screen, image(0xB800, (2 * 80 + 4) * 2, 4, "A\x1E" "\xC9\x4F"));
    // The offset is 328, cell 164, which is two full rows and four columns. Bytes go in pairs of
    // character and attribute, so four bytes fill two cells and column 7 stays blank.
    EXPECT_EQ(screen.at(3, 5), (Cell{'A', 0x1E}));
    EXPECT_EQ(screen.at(3, 6), (Cell{0xC9, 0x4F}));
    EXPECT_EQ(screen.at(3, 7), (Cell{' ', 0x07}));
    EXPECT_EQ(screen.row(), 7);  // cursor and colours unchanged
    EXPECT_EQ(screen.column(), 9);
    EXPECT_EQ(screen.attribute(), 0x02);
}

TEST(ShowScreenImage, OddOffsetStartsWithAnAttribute) {
    Screen screen;
    // Offset 1 is the attribute byte of the first cell, so its character stays blank. The literal
    // is split because B is a hex digit and would otherwise be read as part of the \x1F escape.
    showScreenImage(screen, image(0xB800, 1, 3, "\x1F" "B\x70"));
    EXPECT_EQ(screen.at(1, 1), (Cell{' ', 0x1F}));
    EXPECT_EQ(screen.at(1, 2), (Cell{'B', 0x70}));
}

TEST(ShowScreenImage, DataPastTheLastCellIsNotShown) {
    Screen screen;
    // The screen holds 25 * 80 * 2 = 4000 bytes, so offset 3998 is the last cell. Two bytes fit,
    // and the other four are dropped without an error.
    showScreenImage(screen, image(0xB800, 3998, 6, "Z\x4E" "more"));
    EXPECT_EQ(screen.at(25, 80), (Cell{'Z', 0x4E}));
    showScreenImage(screen, image(0xB800, 5000, 2, "Q\x01"));  // wholly past
    EXPECT_EQ(screen.at(25, 80), (Cell{'Z', 0x4E}));
}

TEST(ShowScreenImage, BadImagesAreError54ShortDataShownAsFarAsItGoes) {
    struct Case {
        const char* what;
        Text file;
        bool firstCellShown;
    };
    // A fault in the header's seven bytes is found before anything is drawn. Short data is
    // different: the three bytes present are drawn first and the error comes after.
    for (const Case& c : {Case{"bad mark", "\xFE" + image(0xB800, 0, 2, "A\x1E").substr(1), false},
                          Case{"short header", image(0xB800, 0, 2, "").substr(0, 5), false},
                          Case{"empty file", "", false},
                          Case{"not the text screen", image(0xB000, 0, 2, "A\x1E"), false},
                          Case{"short data", image(0xB800, 0, 10, "A\x1E" "B"), true}}) {
        Screen screen;
        try {
            showScreenImage(screen, c.file);
            ADD_FAILURE() << c.what;
        } catch (const DosError& e) {
            EXPECT_EQ(e.number(), 54) << c.what;
        }
        EXPECT_EQ(screen.at(1, 1) == (Cell{'A', 0x1E}), c.firstCellShown) << c.what;
        if (c.firstCellShown) {
            // The third byte is a character without its attribute, and it is still shown.
            EXPECT_EQ(screen.at(1, 2).character, 'B') << c.what;
        }
    }
}

TEST(ShowScreenImage, ThroughTheConsoleFromADosFile) {
    ConsoleFixture f;
    test_support::writeHostFile(f.drive / "main.ovl", image(0xB800, 0, 2, "M\x1F"));
    // The name in capitals has to find the file stored in small letters.
    f.console.ShowScreenImage("MAIN.OVL");
    EXPECT_EQ(f.console.screen().at(1, 1), (Cell{'M', 0x1F}));
    try {
        f.console.ShowScreenImage("NONE.OVL");
        ADD_FAILURE();
    } catch (const DosError& e) {
        // A missing file is error 53, distinct from the 54 of a malformed one.
        EXPECT_EQ(e.number(), 53);
    }
}

using test_support::localTime;

TEST(Clock, DateAndTimeRoundedToTheNearestSecond) {
    struct Case {
        Clock::time_point time;
        const char* date;
        const char* clock;
    };
    for (const Case& c : {Case{localTime(2024, 3, 5, 13, 4, 5, 0), "03-05-2024", "13:04:05"},
                          Case{localTime(2024, 3, 5, 13, 4, 5, 499), "03-05-2024", "13:04:05"},
                          Case{localTime(2024, 3, 5, 13, 4, 5, 500), "03-05-2024", "13:04:06"},
                          Case{localTime(2024, 12, 31, 23, 59, 59, 600), "01-01-2025", "00:00:00"},
                          Case{localTime(1999, 1, 9, 7, 0, 0, 0), "01-09-1999", "07:00:00"}}) {
        ConsoleFixture f;
        // Half a second rounds up. At 23:59:59.600 on 31 December the rounding carries into the
        // date and the year, so the date must come from the rounded time as well.
        f.backend.setTime(c.time);
        EXPECT_EQ(f.console.CurrentDate(), c.date);
        EXPECT_EQ(f.console.CurrentTime(), c.clock);
    }
}

TEST(WaitForKey, AKeyTypedBeforeEndsItAtOnce) {
    ConsoleFixture f;
    const Clock::time_point start = localTime(2024, 1, 1, 12, 0, 0, 0);
    f.backend.setTime(start);
    f.backend.setTickPerPoll(std::chrono::milliseconds{10});
    f.backend.type("x");
    f.console.WaitForKey();
    EXPECT_EQ(f.backend.now(), start);  // no empty poll happened
    EXPECT_EQ(f.console.PollKey(), "");  // and the key was taken
}

TEST(WaitForKey, WaitsForALateKey) {
    ConsoleFixture f;
    f.backend.setTickPerPoll(std::chrono::milliseconds{10});
    // k arrives only after five polls, and n stands behind it in the script. The wait must take k
    // alone and leave n for PollKey.
    f.backend.pressAfterPolls("k", 5);
    f.backend.type("n");
    f.console.WaitForKey();
    EXPECT_EQ(f.console.PollKey(), "n");
}

// Runs a step and returns the exit status the break key ended it with.
template <class Step>
int breakStatus(Step&& step) {
    // Returns -1 if the step comes back without ending the program, which no test expects. Other
    // exceptions pass through and fail the test.
    try {
        step();
    } catch (const ProgramEnd& end) {
        return end.status();
    }
    return -1;
}

TEST(BreakKey, AtAnyStep) {
    const std::vector<std::pair<const char*, std::function<void(Console&)>>> steps = {
        {"WaitForKey", [](Console& c) { c.WaitForKey(); }},
        {"PollKey", [](Console& c) { for (;;) c.PollKey(); }},
        {"ReadLine", [](Console& c) { c.ReadLine("? ", false); }},
        {"ReadItem", [](Console& c) { c.ReadItem("? "); }},
        {"PrintText", [](Console& c) { for (;;) c.PrintText("busy", Ending::Newline); }},
    };
    // The PollKey and PrintText steps loop without end, so only the exception thrown for the break
    // can get out of them. The z queued after the break answers the wait on the break screen.
    for (const auto& [name, step] : steps) {
        ConsoleFixture f;
        f.backend.running = true;
        f.backend.press(BreakKey);
        f.backend.type("z");
        // step is captured by an initialiser because it is a structured binding, which C++17 does
        // not let a lambda capture by plain [&].
        EXPECT_EQ(breakStatus([&, &step = step] { step(f.console); }), 130) << name;
        EXPECT_EQ(f.backend.presented().row(), f.console.screen().row()) << name;
    }
}

TEST(BreakKey, DropsPendingKeysWritesTheBreakScreenAndClosesAllFiles) {
    ConsoleFixture f;
    f.console.OpenFile("OUT.TXT", 1, FileMode::Output);
    f.console.WriteFileText(1, "kept", Ending::Newline);
    f.console.Locate(10, 1);
    // The burst holds an Enter that could have finished the line, and an a that could have been
    // echoed. Row 10 shows neither happened. z is outside the burst, so it is still there for the
    // break screen to read.
    f.backend.burst({"a", BreakKey, "b", "\r"});  // all pending when the break is seen
    f.backend.type("z");
    EXPECT_EQ(breakStatus([&] { f.console.ReadLine("Name: ", false); }), 130);
    EXPECT_EQ(f.row(10).substr(0, 14), "Name: *Break* ");
    EXPECT_EQ(f.row(11).substr(0, 32), "Hit any key to return to system ");
    EXPECT_EQ(f.backend.presented().at(11, 1).character, 'H');  // shown before the wait
    std::deque<Key> left;
    f.backend.readKeys(left, {});
    EXPECT_TRUE(left.empty()) << "z was not taken as the key";
    // Read while the console still exists, so it is the break, not the console's destructor, that
    // got the text onto the disk.
    EXPECT_EQ(test_support::readHostFile(f.drive / "OUT.TXT"), "kept\r\n");
}

TEST(BreakKey, OnTheBreakScreenCtrlCIsJustAKey) {
    ConsoleFixture f;
    f.backend.press(BreakKey);
    // The second break answers the wait on the break screen, and the status is still that of the
    // first.
    f.backend.press(BreakKey);
    EXPECT_EQ(breakStatus([&] { f.console.WaitForKey(); }), 130);
}

// A back-end over a terminal whose cursor stood on row 6.
class OverTerminalBackend : public MemoryBackend {
public:
    std::optional<ScreenPosition> startPosition() const override { return ScreenPosition{6, 1}; }
};

TEST(StartPosition, TheScreenStartsAtTheTerminalsCursorOverWhatItShows) {
    TemporaryDirectory drive;
    HostConfig config;
    config.drives = "C=" + drive.path().string();
    config.currentDirectory = drive.path().string();
    OverTerminalBackend backend;
    {
        Console console(backend, config);
        EXPECT_EQ(console.screen().row(), 6);
        // Only cells the program has written count as drawn, so what the terminal showed before
        // can stay around them. ClearScreen takes over the whole screen.
        EXPECT_FALSE(console.screen().wholeScreenDrawn());
        console.PrintText("File X not found.", Ending::Newline);
        EXPECT_TRUE(console.screen().isDrawn(6, 1));
        EXPECT_FALSE(console.screen().isDrawn(5, 1));
        console.ClearScreen();
        EXPECT_TRUE(console.screen().wholeScreenDrawn());
        console.PrintText("last words", Ending::None);
    }
    // The console shows its last screen as it ends.
    EXPECT_EQ(backend.row(1).substr(0, 10), "last words");
}

}  // namespace
}  // namespace dos
