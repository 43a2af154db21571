/*
 * Looks up an error number's text and shows it; attempt calls report after a failure, then runs
 * the step again.
 */
#include "program/ErrorHandler.h"

#include <algorithm>

namespace tarsen {

static_assert(std::ranges::is_sorted(dos::ErrorMessages, {}, &dos::ErrorMessage::number),
              "the look-up below needs the messages in ascending order of number");

std::string_view errorMessage(dos::ErrorNumber number) {
    // Finds the first number not below the one sought; in a gap that is a later entry, so equality
    // is checked too.
    const auto found = std::ranges::lower_bound(dos::ErrorMessages, number, {}, &dos::ErrorMessage::number);
    if (found == dos::ErrorMessages.end() || found->number != number) return "Error Unknown";
    return found->text;
}

void ErrorHandler::report(dos::ErrorNumber number) {
    // Always on the screen, at the cursor, in the colours in force.
    console_.PrintText(dos::Text(errorMessage(number)), dos::Ending::Newline);
    console_.PrintText("Press ENTER to continue", dos::Ending::Newline);
    console_.WaitForKey();
}

}  // namespace tarsen
