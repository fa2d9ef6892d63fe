// What the screen helpers keep from one call to the next: the video values
// that the direct screen writer read back from the resident driver, the
// display name that asks for a shadow-buffer refresh, and the date format
// of the country settings; the serial line monitor's own status line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "installer/program/program.h"

namespace installer {

struct ScreenState {
    // The direct screen writer's copy of the driver's video values.
    bool writer_loaded = false;
    std::uint16_t writer_segment = 0;
    std::uint16_t writer_offset = 0;
    bool writer_snow = false; // wait for the horizontal retrace before each cell

    // The VideoType under which a write is followed by a refresh of the
    // multitasker's shadow buffer (none when its message names no kind);
    // fetched on the first write.
    bool refresh_type_read = false;
    std::optional<VideoKind> refresh_type;

    // The country settings' date format, read on the first DateText.
    bool country_read = false;
    int date_format = 0;
    char date_separator = '-';

    // Draws the serial line monitor's status line instead of StatusLine.
    std::function<void()> line_monitor_redraw;
};

// The screen helpers' part of `program`.
inline ScreenState& screen_state(Program& program) { return program.screen_state.get(); }

} // namespace installer
