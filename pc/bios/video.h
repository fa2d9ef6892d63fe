// The display of the virtual PC: the text video buffer (B800:0000 in the
// colour modes, B000:0000 in mode 7), the video state in the BIOS data area
// (mode, cursor position and shape), the border colour, and the video
// services of interrupt 10h, including the EGA information call and the
// shadow buffer of a multitasker. Only 80-column text modes exist: modes 0
// and 1 act as 2 and 3, and a monochrome display always runs mode 7.
#pragma once

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

class Pc;

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

// The attribute byte of foreground f (0 to 31, 16 and up blinking) on
// background b (0 to 15).
constexpr std::uint8_t make_attribute(int fore, int back)
{
    return static_cast<std::uint8_t>(((back & 15) << 4) | ((fore & 16) << 3) | (fore & 15));
}

// What the cursor shape bytes draw in a character cell of 8 scan lines
// (14 in mode 7, more when the end line lies further down, as programs for
// taller cells set it): nothing when bit 5 of the start is set or the start
// lies below the end; a full block when the lines cover three quarters of
// the cell, an underline when they cover less than three eighths, and a
// half block between (the colour modes' 6-7 is an underline, 3-7 a half
// block, 0-7 a full block; mode 7's 11-12, 6-12 and 0-13 likewise).
enum class CursorShape { hidden, underline, half_block, full_block };
CursorShape cursor_shape_of(std::uint8_t start, std::uint8_t end, bool mono);

class Video {
public:
    explicit Video(Pc& pc);

    bool monochrome() const { return mono_; }
    bool ega() const { return ega_; }
    std::uint8_t mode() const;
    void set_mode(std::uint8_t mode, bool clear = true);
    std::uint16_t segment() const { return mode() == 7 ? kMonoVideoSegment : kColourVideoSegment; }
    // A cell of page 0, row and column counted from 0.
    FarPtr cell(int row, int column) const
    {
        return FarPtr{segment(), static_cast<std::uint16_t>((row * kScreenColumns + column) * 2)};
    }
    std::uint8_t char_at(int row, int column) const;
    std::uint8_t attribute_at(int row, int column) const;
    void put(int row, int column, std::uint8_t ch, std::uint8_t attribute);

    // Cursor, counted from 0.
    int cursor_row() const;
    int cursor_column() const;
    void set_cursor(int row, int column);
    std::uint8_t cursor_start() const; // bit 5 set: hidden
    std::uint8_t cursor_end() const;
    void set_cursor_shape(std::uint8_t start, std::uint8_t end);
    bool cursor_visible() const { return (cursor_start() & 0x20) == 0; }
    CursorShape cursor_shape() const { return cursor_shape_of(cursor_start(), cursor_end(), mode() == 7); }

    std::uint8_t border() const { return border_; }
    void set_border(std::uint8_t colour) { border_ = colour & 15; }

    // Teletype output at the cursor with the attribute found there: BEL
    // beeps, BS, CR and LF move, the screen scrolls at the bottom.
    void teletype(std::uint8_t ch);
    void teletype(std::string_view text);
    // Scrolls the window (rows and columns counted from 0, inclusive) up
    // (lines > 0) or down (lines < 0); 0 lines clears it.
    void scroll(int lines, int top, int left, int bottom, int right, std::uint8_t fill);

    // The shadow buffer a multitasker hands out (null without one), and its
    // refresh: `cells` cells from `from` are copied to the screen.
    FarPtr shadow_buffer() const { return shadow_; }
    void refresh_from_shadow(FarPtr from, std::uint16_t cells);
    // Under DESQview, which shows a program's shadow buffer without being
    // asked: the cells of the shadow buffer that changed since the last
    // call are copied to the screen. Cells left alone keep what was written
    // to the screen directly. Does nothing under other multitaskers.
    void show_shadow();

    void int10(Regs& r);

private:
    Pc& pc_;
    bool mono_ = false;
    bool ega_ = true;
    std::uint8_t border_ = 0;
    FarPtr shadow_{};
    std::vector<std::uint16_t> shown_; // the shadow buffer as last shown
};

} // namespace pc
