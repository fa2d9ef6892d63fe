// The key hand-offs to the help screen, the hot keys and the line monitor:
// nothing happens yet, so the calling loop goes on with its own work.
#include "installer/cmnsubs/key_handoff.h"

#include "installer/readbyte/line_monitor.h"

namespace installer {

void ShowHelp(std::string_view) {}

void HandleHotKey(std::string_view, std::string_view) {}

void LineMonitorTurn() { LineMonitor(kLineMonitorTurn); }

} // namespace installer
