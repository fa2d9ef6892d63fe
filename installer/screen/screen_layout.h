// The fixed places of the installer's screen, each once: the header line
// with the date and the clock, the status line and its labels, the rows and
// columns that boxes and pick lists keep within, and the screen's centre.
// Rows and columns count from 1.
#pragma once

#include "pc/bios/video.h"

namespace installer {

// The header line: the date in its left half, the notices and the
// on-screen clock in its right half.
inline constexpr int kHeaderRow = 1;
inline constexpr int kHeaderHalfWidth = 40;
inline constexpr int kHeaderRightHalfColumn = 40;
inline constexpr int kClockRow = kHeaderRow;
inline constexpr int kClockColumn = 70;
inline constexpr int kClockWidth = 9;  // " 12.00.00"

// The status line is the screen's bottom row, with its left label from
// column 3 and its right label from column 66 (the centre label centred).
inline constexpr int kStatusRow = pc::kScreenRows;
inline constexpr int kStatusLeftColumn = 3;
inline constexpr int kStatusRightColumn = 66;

// The inside of a box keeps within these rows and columns, so that its
// frame stays between the header line and the status line.
inline constexpr int kBoxTopRow = 2;
inline constexpr int kBoxBottomRow = 24;
inline constexpr int kBoxLeftColumn = 2;
inline constexpr int kBoxRightColumn = 79;
// A box whose inside ends by here has room for its shadow, one row below
// the frame and two columns to its right.
inline constexpr int kShadowedBoxBottomRow = 23;
inline constexpr int kShadowedBoxRightColumn = 77;

// A pick list's box keeps within the rows and columns of a box that has its
// shadow; one centred on the screen has its middle on the middle row of the
// boxes' rows.
inline constexpr int kListTopRow = kBoxTopRow;
inline constexpr int kListBottomRow = kShadowedBoxBottomRow;
inline constexpr int kListLeftColumn = kBoxLeftColumn;
inline constexpr int kListRightColumn = kShadowedBoxRightColumn;
inline constexpr int kListCentreRow = (kBoxTopRow + kBoxBottomRow) / 2;

// A centred input box (a one-line question) opens at this row.
inline constexpr int kCentredInputBoxRow = 10;

// The column that asks for a box centred on the screen.
inline constexpr int kCentredColumn = -1;

// The centre of the screen, where the mouse pointer is kept.
inline constexpr int kCentreRow = 12;
inline constexpr int kCentreColumn = 40;

} // namespace installer
