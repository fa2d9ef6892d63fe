// What the serial line monitor keeps from one call to the next: the texts
// it read once, its display line, its pace, whether monitoring has started
// and is paused, the marker file it holds open, the tick of the last
// character shown and the port it watches.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "installer/line_monitor/line_display.h"
#include "installer/program/program.h"

namespace installer {

// The paces of the monitor: at most one character a clock tick, or every
// character waiting on the line at every turn.
inline constexpr int kPaceTick = 1;
inline constexpr int kPaceEvery = 2;

struct MonitorState {
    bool ready = false; // the table file has been read
    std::string title;
    std::string watch;
    bool watch_looked_for = false;
    LineDisplay display;
    int pace = kPaceTick;
    // Monitoring has started: the display line was reset and the marker
    // file made (when the data drive let it be made).
    bool started = false;
    std::optional<std::uint16_t> marker;
    bool paused = false;
    std::optional<std::uint32_t> last_shown_tick;
    // The port the last turn watched, while monitoring.
    std::optional<std::uint16_t> port;
};

// The line monitor's part of `program`.
inline MonitorState& monitor_state(Program& program) { return program.monitor.get(); }

} // namespace installer
