// The cursor shape that the BIOS cursor bytes draw, and the terminal
// cursor style chosen for it.
#include "pc/frontend/terminal.h"
#include "pc/bios/video.h"

#include <gtest/gtest.h>

TEST(CursorShape, TheShapeBytesGiveTheShapeAndTheTerminalStyle)
{
    using pc::CursorShape;
    struct Case {
        std::uint8_t start, end;
        bool mono;
        CursorShape shape;
        int style; // the terminal's cursor style; 0 where the cursor is off
    } cases[] = {
        // The colour modes' cell of 8 lines.
        {6, 7, false, CursorShape::underline, 3},
        {3, 7, false, CursorShape::half_block, 5},
        {0, 7, false, CursorShape::full_block, 1},
        {7, 7, false, CursorShape::underline, 3},
        // Mode 7's cell of 14 lines.
        {11, 12, true, CursorShape::underline, 3},
        {6, 12, true, CursorShape::half_block, 5},
        {0, 13, true, CursorShape::full_block, 1},
        // Values set for a taller cell.
        {14, 15, false, CursorShape::underline, 3},
        {0, 15, false, CursorShape::full_block, 1},
        // Hidden: bit 5 of the start, or a start below the end.
        {0x26, 7, false, CursorShape::hidden, 0},
        {0x20, 0, false, CursorShape::hidden, 0},
        {7, 6, false, CursorShape::hidden, 0},
    };
    for (const auto& c : cases) {
        CursorShape shape = pc::cursor_shape_of(c.start, c.end, c.mono);
        EXPECT_EQ(shape, c.shape) << int(c.start) << "-" << int(c.end) << (c.mono ? " mono" : "");
        EXPECT_EQ(pc::cursor_style(shape), c.style) << int(c.start) << "-" << int(c.end);
    }
}
