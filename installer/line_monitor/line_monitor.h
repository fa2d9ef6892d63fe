// The serial line monitor: the characters that arrive on the mail service's
// line scroll through the status line (row 25) behind a title while the
// installer runs, and a watch text raises the program's notification when
// the line shows it. The line is reached through the resident driver on
// interrupt 14h; while the monitor is on, common data field 22 is 1, the
// key routine gives it a turn on every call and the status line is its own.
#pragma once

#include <cstdint>
#include <optional>

namespace installer {

// The operations of LineMonitor.
inline constexpr int kLineMonitorAsk = -1;    // ask the user: pace 1, pace 2 or off
inline constexpr int kLineMonitorTurn = 0;    // take what the pace allows from the line and show it
inline constexpr int kLineMonitorRedraw = 2;  // redraw the monitor's status line
// Forgets everything the monitor keeps (closing its marker file), as at the
// program's start.
inline constexpr int kLineMonitorReset = -9999;

// Runs one operation of the monitor. The first call reads the line table
// (a missing, unopenable or unreadable one is shown as an error and the
// call ends; the next call tries again). Every call first asks the driver
// for the line; without one the monitor switches off silently.
void LineMonitor(int op);

// The port whose data should end an input loop's wait: the monitor's line
// while it shows every character (pace 2) and is not paused, so that what
// arrives shows at once; nothing otherwise (at pace 1 the next tick is soon
// enough, and a paused monitor leaves the data waiting).
std::optional<std::uint16_t> LineMonitorWakePort();

} // namespace installer
