// Cell access to the text video buffer for the screen routines: the wait
// for a horizontal retrace that keeps a colour adapter free of snow, the
// screen address of a cell, and the reading and writing of cells at an
// address with or without that wait.
#pragma once

#include <cstdint>

#include "pc/machine/memory.h"

namespace pc {
class Pc;
}

namespace installer {

inline constexpr int kRowBytes = 160;

// Where the screen buffer lies and whether every cell must wait for the
// horizontal retrace.
struct VideoBuffer {
    pc::FarPtr base;
    bool snow = false;

    // The address of the cell at (row, column), counted from 1; addresses
    // are not clipped to the screen.
    pc::FarPtr cell(int row, int column) const
    {
        return base.plus(static_cast<std::uint16_t>(kRowBytes * (row - 1) + 2 * (column - 1)));
    }
};

// Waits until a horizontal retrace starts: first while one is in progress,
// then until the next begins. Both waits are bounded, so a display status
// port that never changes cannot hold the program.
void wait_for_retrace(pc::Pc& pc);

// One cell word (character in the low byte, attribute in the high byte).
std::uint16_t read_cell(pc::Pc& pc, const VideoBuffer& video, pc::FarPtr at);
void write_cell(pc::Pc& pc, const VideoBuffer& video, pc::FarPtr at, std::uint16_t cell);

// Only the attribute byte of a cell.
void write_attribute(pc::Pc& pc, const VideoBuffer& video, pc::FarPtr at, std::uint8_t attribute);

constexpr std::uint16_t make_cell(std::uint8_t ch, std::uint8_t attribute)
{
    return static_cast<std::uint16_t>((attribute << 8) | ch);
}

} // namespace installer
