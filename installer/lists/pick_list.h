// Pick lists: a box with one entry of a list per inside row and a bar on
// the current entry. The user moves the bar with the cursor keys, pages
// through long lists, scrolls wide entries sideways, jumps to an entry by
// typing its first letters, and ends with Enter or Esc. Every choice the
// installer asks (yes or no, acknowledgements, the kind of installation,
// abort, retry or skip) is asked this way, the choices given as one text
// with the entries separated by a one-character separator.
#pragma once

#include <string>
#include <string_view>

#include "installer/screen/screen_layout.h"

namespace installer {

// Row that centres a pick list's box vertically (with no status line);
// kCentredColumn centres it horizontally.
inline constexpr int kCentredListRow = 999;

// The answer of a list left with Esc (or ended by the abort flag).
inline constexpr std::string_view kEscAnswer = "X";

struct PickResult {
    std::string text; // the chosen entry trimmed of blanks, or "X" after Esc
    int index = 0;    // the current entry when the list ended, from 1
    int top = 0;      // the entry on the first inside row then
};

// How PickList reads its entries and where it puts its box.
struct PickListOptions {
    std::string_view separator = ","; // between the entries of the items
    std::string_view title {};        // of the box
    bool close_box = false;           // closed before returning, and the handle set to 0
    int selected = 0;                 // the entry highlighted first; 0 or out of range: 1
    int top = 0;                      // the entry on the first row; 0 or out of range: 1
    int row = 0, column = 0;          // 0 (either): at the cursor; kCentredListRow, kCentredColumn: centred
};

// Lets the user choose one entry of `items`. A `handle` of 0 opens a box
// for the list, placed by the options, and gives its handle back in place;
// a non-zero handle draws the list into that open box. Without close_box
// the caller owns the box.
PickResult PickList(std::string_view items, int& handle, const PickListOptions& options);

// PickList in a new box centred on the screen, closed before returning.
PickResult AskChoice(std::string_view items, std::string_view separator, std::string_view title, int selected,
                     int top);

// Highlights inside row `row` (from 1) of the box over its whole inside
// width, hides the cursor and polls for a key; the row's attributes are put
// back before the key is returned. A pending notification (common data
// field 48) is returned as the key 0 + 255 and the field cleared. Without a
// box in `handle` the answer is Esc at once.
std::string ListBar(int handle, int row);

} // namespace installer
