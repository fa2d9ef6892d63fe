// Run-time console output over the video BIOS state.
#include "pc/bios/console.h"

#include "pc/bios/video.h"

namespace pc {

// Turns console calls counted from 1 into video BIOS calls counted from 0. The cursor lives in the
// Video object; only the attribute is kept here, and it colours both printed text and the lines
// blanked by cls and scrolling.
void Console::color(int fore, int back) { attribute_ = make_attribute(fore, back); }

void Console::color(int fore, int back, int border)
{
    color(fore, back);
    video_.set_border(static_cast<std::uint8_t>(border));
}

void Console::cls()
{
    // A scroll by 0 lines blanks the whole window, as in the video BIOS.
    video_.scroll(0, 0, 0, kScreenRows - 1, kScreenColumns - 1, attribute_);
    video_.set_cursor(0, 0);
}

void Console::locate(int row, int column) { video_.set_cursor(row - 1, column - 1); }
int Console::row() const { return video_.cursor_row() + 1; }
int Console::column() const { return video_.cursor_column() + 1; }

void Console::print(std::string_view text)
{
    int row = video_.cursor_row(), col = video_.cursor_column();
    for (char c : text) {
        if (c == '\r') {
            col = 0;
        } else if (c == '\n') {
            // LF also returns to column 0, so a lone LF and CR LF end up in the same place.
            col = 0;
            ++row;
        } else {
            video_.put(row, col, static_cast<std::uint8_t>(c), attribute_);
            if (++col >= kScreenColumns) {
                col = 0;
                ++row;
            }
        }
        // Tested after each character, so filling the last cell of the bottom row scrolls at once
        // and leaves the cursor at the start of the new blank row.
        if (row >= kScreenRows) {
            video_.scroll(1, 0, 0, kScreenRows - 1, kScreenColumns - 1, attribute_);
            row = kScreenRows - 1;
        }
    }
    video_.set_cursor(row, col);
}

void Console::show_cursor(bool visible)
{
    std::uint8_t start = video_.cursor_start();
    // Bit 5 of the start line hides the cursor; the shape bits stay, so showing it again brings
    // back the old shape: 06h becomes 26h and then 06h.
    video_.set_cursor_shape(static_cast<std::uint8_t>(visible ? start & ~0x20 : start | 0x20), video_.cursor_end());
}

void Console::cursor_shape(int start, int end)
{
    // A new shape does not show a hidden cursor: the hide bit is carried over, and the masks keep
    // the caller's values from setting it.
    bool hidden = !video_.cursor_visible();
    video_.set_cursor_shape(static_cast<std::uint8_t>((start & 0x1F) | (hidden ? 0x20 : 0)),
                            static_cast<std::uint8_t>(end & 0x1F));
}

std::uint8_t Console::char_at(int row, int column) const { return video_.char_at(row - 1, column - 1); }
std::uint8_t Console::attribute_at(int row, int column) const { return video_.attribute_at(row - 1, column - 1); }

} // namespace pc
