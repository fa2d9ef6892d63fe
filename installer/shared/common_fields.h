// The numbers of the common data block's fields, by what each holds: the
// one name every module uses for a field (the field table, with kinds and
// places, is in common_data.cpp).
#pragma once

namespace installer::field {

inline constexpr int kLanguageCode = 1;     // of the message file's name
inline constexpr int kDate = 5;             // today's date for the header line
inline constexpr int kNotice = 7;           // header notice in place of the clock
inline constexpr int kMonitorDisplay = 15;  // the line monitor's display line
inline constexpr int kHistory = 16;         // the input editor's earlier answers
inline constexpr int kMonitorWatch = 17;    // the line monitor's watch text
inline constexpr int kTimeSeparator = 18;   // of the country settings
inline constexpr int kCleared19 = 19;       // set to 0 by the configuration check
inline constexpr int kSelectionStyle = 21;  // 1: a single type-ahead match selects
inline constexpr int kLineMonitor = 22;     // the line monitor is on
inline constexpr int kMultitasker = 26;     // its version, 0 when none
inline constexpr int kHotKeyRunning = 32;   // 1 while any hot key runs
inline constexpr int kHour24 = 33;          // the 24-hour clock
inline constexpr int kBlanker = 34;         // the screen blanker's delay
inline constexpr int kDriverOption = 40;
inline constexpr int kFeatureLock = 41;     // non-zero: F5 calls no hook
inline constexpr int kListActive = 43;      // a pick list runs
inline constexpr int kInputBoxActive = 44;  // an input box runs
inline constexpr int kOpenBoxes = 46;       // mask of the open box handles
// The abort flag, which while non-zero also keeps boxes from drawing shadows.
inline constexpr int kAbort = 47;
inline constexpr int kNotification = 48;    // a notification is pending
inline constexpr int kCleared50 = 50;       // set to 0 at start-up
inline constexpr int kCleared51 = 51;       // set to 0 by the configuration check
inline constexpr int kNationalAltKeys = 60; // national Alt-key scan codes
inline constexpr int kStandardAltKeys = 61; // standard Alt-key scan codes
inline constexpr int kHelpTopic = 202;

} // namespace installer::field
