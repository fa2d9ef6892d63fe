// Input boxes: a box with a prompt on its first inside row and an edit
// field on its second, the whole question-and-answer dialogue around the
// line editor, with the help key, notifications and hot keys handled
// while the user types.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// Row of InputBox that puts the box at row 10, centred, without status line.
inline constexpr int kCentredBoxRow = 999;
// Column of InputBox and InputBoxLayout that centres the box.
inline constexpr int kCentredColumn = -1;
// The fill character shown in empty positions when none is given.
inline constexpr char kDefaultFill = '_';

struct InputBoxPlace {
    int handle = 0;    // the box's handle
    int field_row = 0; // where the field goes on the screen
    int field_col = 0;
};

// Opens the box for `prompt` (not empty) and a field as long as
// `field_template` at (row, col) (col kCentredColumn centres it), writes
// the prompt with `highlight` and gives where the field goes.
InputBoxPlace InputBoxLayout(int row, int col, std::string_view prompt, std::string_view field_template,
                             std::string_view title, int highlight);

// Asks for one line: the answer trimmed of blanks and control characters
// at both ends, or "X" after Esc. Row or col 0 place the box by the cursor;
// row kCentredBoxRow centres it. An empty prompt opens no box: the bare
// field goes at (row, col). `hidden` shows asterisks instead of the
// typing; `fill` 0 means the default fill.
std::string InputBox(std::string_view prompt, std::string_view field_template, int row, int col, int highlight,
                     bool hidden, std::string_view value, std::string_view title, char fill);

} // namespace installer
