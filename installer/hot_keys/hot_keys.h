// HandleHotKey's work: what an Alt-letter or function key does when an
// input box or a pick list hands it over. The caller's prompt strings are
// saved for the length of the key and given back unchanged; a key already
// running does nothing when pressed again, and the keys that open a window
// of their own (Alt-E, Alt-T, Alt-A) are refused while any other hot key
// is running. Common data field 32 is 1 while any hot key runs.
#pragma once

#include <string_view>

#include "installer/input/scan_codes.h"

namespace installer {

// Acts on the hot key with scan code `scan` handed over from the dialogue
// named by `context` (the caller's context text: "INPUTBOX", "PICKLIST",
// ...). Returns once the key's own dialogue is over.
void RunHotKey(int scan, std::string_view context);

} // namespace installer
