// The routines the key loops hand work to: the help screen (F1), the
// hot-key dispatcher (every other Alt or function key a loop does not
// handle itself), the serial line monitor's turn while it is on, and the
// one hand-over of the keys that the input boxes and the pick lists give
// back.
#pragma once

#include <string_view>

namespace installer {

// Shows the help text of `topic` (empty: the help of the current screen).
void ShowHelp(std::string_view topic);

// Acts on the hot key `key` (character 0 and the scan code) in `context`,
// the text that says which kind of dialogue handed it over.
void HandleHotKey(std::string_view key, std::string_view context);

// Acts on the extended key `scan` that an input loop hands back: F1 shows
// the help, the notification key shows the arrival notice on the header
// line, and any other key goes to the hot keys in the context text of
// message (2, `context_number`). True when the key went to the hot keys.
bool HandOverKey(int scan, int context_number);

// Lets the serial line monitor look at the line once.
void LineMonitorTurn();

} // namespace installer
