// The key hand-offs to the help screen, the hot keys and the line monitor:
// nothing happens yet, so the calling loop goes on with its own work.
#include "installer/cmnsubs/key_handoff.h"

#include "installer/hotkeys/hot_keys.h"
#include "installer/readbyte/line_monitor.h"

namespace installer {

void ShowHelp(std::string_view) {}

// The key comes as character 0 and its scan code; anything else is no hot key.
void HandleHotKey(std::string_view key, std::string_view context)
{
    if (key.size() == 2 && key[0] == '\0')
        RunHotKey(static_cast<unsigned char>(key[1]), context);
}

void LineMonitorTurn() { LineMonitor(kLineMonitorTurn); }

} // namespace installer
