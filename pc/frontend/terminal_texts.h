// The texts the terminal front end shows of its own, beside the PC's
// screen: what is in the diskette drives (in the terminal's title and on
// the row under the screen), the notice of a terminal too small for the
// screen, and the request that asks the terminal to grow.
#pragma once

#include <string>
#include <vector>

namespace pc {

class Drives;

// What the diskette drives hold, "A: disk1 (1 of 3)   B: no disk", with
// the hint "Ctrl-F4 changes diskettes" after it; empty on a PC without
// diskette drives. In a folder's name, whatever is no printable UTF-8
// character (a control the terminal would obey) shows as "?".
std::string diskette_hint(const Drives& drives);

// The terminal's title: the program's name, then the diskette hint.
std::string terminal_title(const std::string& program, const Drives& drives);

// The notice shown while the terminal has fewer than 80 columns or 25
// rows, `columns` by `rows` now, as lines of at most `columns` characters
// (cut to `rows` lines): what is wrong and how to put it right.
std::vector<std::string> too_small_notice(int columns, int rows, bool under_tmux);

// xterm's window operation that asks the terminal for `rows` by
// `columns` characters (CSI 8 ; rows ; columns t); terminals that do not
// know it pass it over.
std::string resize_request(int rows, int columns);

} // namespace pc
