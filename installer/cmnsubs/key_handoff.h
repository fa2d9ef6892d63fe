// The routines the key loops hand work to that belong to modules built
// later: the help screen (F1), the hot-key dispatcher (every other Alt or
// function key a loop does not handle itself) and the serial line
// monitor's turn while it is on. For now each does nothing, so a loop that
// hands a key over simply carries on.
#pragma once

#include <string_view>

namespace installer {

// Shows the help text of `topic` (empty: the help of the current screen).
void ShowHelp(std::string_view topic);

// Acts on the hot key `key` (character 0 and the scan code) in `context`,
// the text that says which kind of dialogue handed it over.
void HandleHotKey(std::string_view key, std::string_view context);

// Lets the serial line monitor look at the line once.
void LineMonitorTurn();

} // namespace installer
