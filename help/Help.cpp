#include "help/Help.h"

#include <string_view>

#include "help/HelpPages.h"
#include "program/TextRules.h"

namespace tarsen {

namespace {

void drawMenu(dos::Console& console) {
    console.ClearScreen();
    console.SelectTextScreen();
    console.SetColour(7, 9, 1);
    console.ClearScreen();
    for (const help::PlacedLine& line : help::MenuLines) {
        console.Locate(line.row, line.column);
        console.PrintText(dos::Text(line.text), dos::Ending::Newline);
    }
}

// HELPLOOP: the page the key chooses, or none when it leaves the help.
const help::Page* choosePage(dos::Console& console) {
    for (;;) {
        const dos::Key HOPTION = console.PollKey();
        if (HOPTION.empty()) continue;
        if (capitals(HOPTION) == "X") return nullptr;
        for (const help::Page& page : help::Pages)
            if (HOPTION == page.key) return &page;
    }
}

// The page, light grey on blue as the menu left the colours; any key goes back.
void showPage(dos::Console& console, const help::Page& page) {
    console.ClearScreen();
    for (std::string_view line : page.lines) console.PrintText(dos::Text(line), dos::Ending::Newline);
    console.WaitForKey();
}

}  // namespace

void HELPME(Program& program) {
    dos::Console& console = program.dos;
    for (;;) {
        drawMenu(console);
        const help::Page* page = choosePage(console);
        if (page == nullptr) {
            console.SetColour(7, 0, 0);
            return;
        }
        showPage(console, *page);
    }
}

}  // namespace tarsen
