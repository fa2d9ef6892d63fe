// SaveCursor: the cursor's place, shape and visibility and the console's
// current text colours, as the line editor and the pick lists keep them
// to put them back when they end.
#pragma once

namespace installer {

struct CursorState {
    int row = 1, column = 1;  // counted from 1
    int start = 0, end = 0;   // the cursor's first and last scan line
    bool visible = true;
    int fore = 7, back = 0;   // foreground 0 to 31 (16 and up blinking), background 0 to 7
};

// Learns the current colours by writing a blank through the console at
// row 25, column 1 and reading the attribute it got; that cell, the
// console's colours, the cursor's place and its visibility are then put back
// as they were.
CursorState SaveCursor();

// Puts back the colours, cursor shape, place and visibility in SaveCursor's
// state.
void RestoreCursor(const CursorState& saved);

} // namespace installer
