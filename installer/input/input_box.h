// Input boxes: a box with a prompt on its first inside row and an edit
// field on its second, the whole question-and-answer dialogue around the
// line editor, with the help key, notifications and hot keys handled
// while the user types.
#pragma once

#include <string>
#include <string_view>

#include "installer/screen/screen_layout.h"

namespace installer {

// Row of InputBox that puts the box at row 10, centred, without status line.
inline constexpr int kCentredBoxRow = 999;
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

// Where InputBox puts its box and how the question starts.
struct InputBoxOptions {
    int row = 0, column = 0;   // 0 (either): by the cursor; kCentredBoxRow, kCentredColumn: centred
    int highlight = 0;         // of the prompt
    bool hidden = false;       // asterisks in place of the typing
    std::string_view value {}; // the answer to start with
    std::string_view title {}; // of the box
    char fill = 0;             // of the empty positions; 0: kDefaultFill
};

// Asks for one line: the answer trimmed of blanks and control characters
// at both ends, or "X" after Esc. An empty prompt opens no box: the bare
// field goes at (row, column).
std::string InputBox(std::string_view prompt, std::string_view field_template, const InputBoxOptions& options);

} // namespace installer
