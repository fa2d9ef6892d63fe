// The fixed frame of the screen around the boxes: the status line (row 25)
// with its three labels, the header line (row 1) with the date on the left
// and the on-screen clock or a notice on the right, and the colours that
// the resident driver keeps for them.
#pragma once

#include <functional>
#include <string_view>

#include "installer/screen/screen_layout.h"
#include "pc/bios/video.h"
#include "pc/toolbox.h"

namespace installer {

class CommonData;
class Program;
struct ScreenSettings;

// The colours the main flow stored in the resident driver: the screen pair,
// the normal (box) pair and the shadow attribute.
struct DriverColourSet {
    int bg1 = 0, fg1 = 0;
    int bg2 = 0, fg2 = 0;
    int shadow = 0;
};

DriverColourSet DriverColours();

// The on-screen clock's place in the header line, on the screen that
// `screen` describes, with the time separator and 12/24-hour form that
// the common data hold; the caller adds its colours and form.
pc::ClockSetup header_clock(const ScreenSettings& screen, const CommonData& common);

// Clears row 25 in the screen colours and writes `left` from column 3,
// `centre` centred and `right` from column 66, all in the normal colours.
// While the serial line monitor is on (common data field 22), row 25 is the
// monitor's: it is asked to redraw its own line instead.
void StatusLine(std::string_view centre, std::string_view left, std::string_view right);

// The column at which StatusLine starts a centre text of `length`
// characters: (80 - length) / 2, a half going to the even neighbour.
int centre_column(int length);

// `twice` / 2 to the nearest integer, a half going to the even neighbour
// (for negative values too): the rounding of the screen's centred places.
int half_to_even(int twice);

// Redraws columns 1 to 40 of row 1 with the date of common data field 5,
// unless a box covers the screen's top-left corner.
void HeaderLeft();

// Redraws columns 40 to 79 of row 1: a notice (from the one-shot notice
// file, kept in common data field 7) right-aligned, or else the on-screen
// clock when the dialogue wants it. A box over the top-right corner leaves
// the row alone and only switches the clock off.
void HeaderRight();

// The redraw of the serial line monitor's own status line, set while the
// monitor exists.
void set_line_monitor_redraw(Program& program, std::function<void()> redraw);

} // namespace installer
