#include "help/Help.h"

#include <string_view>

#include "help/HelpPages.h"
#include "program/TextRules.h"

namespace tarsen {

namespace {

void drawMenu(dos::Console& dos) {
    dos.ClearScreen();
    dos.SelectTextScreen();
    dos.SetColour(7, 9, 1);
    dos.ClearScreen();
    for (const help::PlacedLine& line : help::MenuLines) {
        dos.Locate(line.row, line.column);
        dos.PrintText(dos::Text(line.text), dos::Ending::Newline);
    }
}

// HELPLOOP: the page the key chooses, or none when it leaves the help.
const help::Page* choosePage(dos::Console& dos) {
    for (;;) {
        const dos::Key HOPTION = dos.PollKey();
        if (HOPTION.empty()) continue;
        if (capitals(HOPTION) == "X") return nullptr;
        for (const help::Page& page : help::Pages)
            if (HOPTION == page.key) return &page;
    }
}

// The page, light grey on blue as the menu left the colours; any key goes back.
void showPage(dos::Console& dos, const help::Page& page) {
    dos.ClearScreen();
    for (std::string_view line : page.lines) dos.PrintText(dos::Text(line), dos::Ending::Newline);
    dos.WaitForKey();
}

}  // namespace

void HELPME(Program& program) {
    dos::Console& dos = program.dos;
    for (;;) {
        drawMenu(dos);
        const help::Page* page = choosePage(dos);
        if (page == nullptr) {
            dos.SetColour(7, 0, 0);
            return;
        }
        showPage(dos, *page);
    }
}

}  // namespace tarsen
