// Boxes: the framed, optionally titled and shadowed windows of the
// installer's screen. Opening a box keeps the screen under it in a block
// store record whose slot number is the box's handle; closing it puts that
// screen back exactly. Boxes nest and are closed in the reverse order of
// opening. Rows and columns of the screen are counted from 1; positions
// inside a box from 0.
#pragma once

#include <string_view>

namespace installer {

// Opens a box around the inside (top, left)-(bottom, right). A title wider
// than the box makes it grow sideways around its centre; the corners are
// then clamped to rows 2 to 24 and columns 2 to 79 (and the inside kept at
// least one cell). The adjusted corners are given back in place. Gives the
// box's handle; a full block store ends the program.
int OpenBox(int& top, int& left, int& bottom, int& right, std::string_view title);

// A handle above 0 puts back the screen under that box and frees its
// record; a handle below 0 drops every open box without touching the
// screen; 0 does nothing. A handle that holds no open box is left alone.
void CloseBox(int handle);

// The argument of BoxPrint's row that goes on below the last written text,
// and the one of the row or handle that asks only to release work storage.
inline constexpr int kNextLine = -1;
inline constexpr int kReleaseStorage = -9999;

// Writes `text` inside the box from (row, col), counted from 0. Each piece
// between CR characters starts a row of its own; a piece wider than the
// inside goes on at the start of the next row; below the last row the
// inside scrolls up. Highlight 1 brightens the background. The box's text
// cursor is left at the start of the row after the text. Row kNextLine
// continues there, with the text cut to the inside's width.
void BoxPrint(int row, int col, int handle, std::string_view text, int highlight);

// Blanks the inside in the normal colours and puts the text cursor at (0, 0).
void ClearBox(int handle);

// Scrolls the inside up by `lines`, blanking the rows that come free; an
// inside of one row is cleared instead. Mode 1 is the only mode; any other
// does nothing.
void ScrollBox(int handle, int lines, int mode);

struct BoxInfo {
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0; // the saved rectangle
    int cursor_row = 0, cursor_col = 0; // the text cursor inside the box
    bool shadow = false;                // a shadow was drawn
};

// The box's saved rectangle, text cursor and shadow flag; all zero when the
// handle holds no box.
BoxInfo GetBoxInfo(int handle);

} // namespace installer
