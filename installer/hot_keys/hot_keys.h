// HandleHotKey's work: what an Alt-letter or function key does when an
// input box or a pick list hands it over. The caller's prompt strings are
// saved for the length of the key and given back unchanged; a key already
// running does nothing when pressed again, and the keys that open a window
// of their own (Alt-E, Alt-T, Alt-A) are refused while any other hot key
// is running. Common data field 32 is 1 while any hot key runs.
#pragma once

#include <string_view>

namespace installer {

// Scan codes of the keys with an action of their own.
inline constexpr int kScanAltE = 18;
inline constexpr int kScanAltT = 20;
inline constexpr int kScanAltI = 23;
inline constexpr int kScanAltA = 30;
inline constexpr int kScanAltD = 32;
inline constexpr int kScanAltZ = 44;
inline constexpr int kScanAltX = 45;
inline constexpr int kScanAltC = 46;
inline constexpr int kScanAltV = 47;
inline constexpr int kScanAltM = 50;
inline constexpr int kScanF5 = 63;
inline constexpr int kScanF10 = 68;

// Acts on the hot key with scan code `scan` handed over from the dialogue
// named by `context` (the caller's context text: "INPUTBOX", "PICKLIST",
// ...). Returns once the key's own dialogue is over.
void RunHotKey(int scan, std::string_view context);

} // namespace installer
