// The main module's building blocks for talking to the user: a notice box,
// a choice bar, a question (yes/no or typed), a bare field, an error
// notice, the title box and an acknowledged notice. The dialogue and the
// installation run use them for every question and notice they show.
#pragma once

#include <string>
#include <string_view>

#include "messages/message_id.h"

namespace installer {

// Opens a box three rows high around `text` at (row, column) and writes the
// text on its middle row with the current highlight (which is then reset
// to 0). Row or column 0 place it by the cursor, a negative column centres
// it. Gives the box's handle.
int NoticeBox(int row, int column, std::string_view text);

// The current highlight of the next notice box (reset after each).
void SetNoticeHighlight(int highlight);

struct Choice {
    int number = 0;   // the chosen entry, 1 for the first; 0 after Esc
    std::string text; // the chosen entry, or "X" after Esc
};

// A pick list of `choices` (separated by ",") in a box of its own at (row,
// column) (column -1 centres), closed before returning.
Choice ChoiceBar(std::string_view choices, int row, int column);

// Asks `prompt` with `field_template` at (row, column): for the templates
// "Y" and "N" a yes/no choice bar ("Y", "N" or "X"), for any other template
// a typed answer (trimmed; "X" after Esc).
std::string Question(std::string_view prompt, std::string_view field_template, int row, int column);

// A typed answer in a field with no prompt box at (row, column).
std::string BareField(int row, int column, std::string_view field_template);

// The error box with `message`.
void ErrorNotice(messages::MessageId message, std::string_view insert = {});

// Clears the screen and opens the title box at row 3, centred; its handle
// goes into the state until the run closes it.
void TitleBox();

// A notice box at (row, centred) and the acknowledging choice bar at
// `bar_row` (3 rows below when -1), then the box is closed.
void AcknowledgedNotice(int row, std::string_view text, int bar_row = -1);

} // namespace installer
