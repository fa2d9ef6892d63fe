// PrintAt, the text writer of every screen routine: it writes characters
// with one attribute straight into video memory, at the screen buffer that
// the resident driver holds, and has a multitasker's shadow buffer shown
// after each write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "installer/screen/video_cells.h"
#include "pc/machine/memory.h"

namespace pc {
class Pc;
}

namespace installer {

class Program;

// The attribute that writes nothing but makes the writer read the video
// values from the resident driver again.
inline constexpr int kReloadVideo = 255;

// Writes `text` from (row, column) on, counted from 1, one cell per
// character, not clipped to the screen. The writer reads the video segment,
// offset and snow flag from the resident driver on its first use and again
// whenever the attribute is kReloadVideo. Under the display type that keeps
// a shadow buffer (msg::kRefreshingVideoType), the written cells are then copied to
// the screen by the multitasker.
void PrintAt(std::string_view text, int row, int column, int attribute);

// The screen buffer PrintAt writes to, its video values read from the
// resident driver first when the writer has none yet.
VideoBuffer writer_video(Program& program);

// Under the display type that keeps a shadow buffer, has the multitasker
// show `cells` cells of it from `first` on; elsewhere does nothing.
void RefreshShadow(pc::FarPtr first, std::size_t cells);

// The character at (row, column), counted from 1, of the screen buffer of
// the shared screen settings.
std::uint8_t screen_char(Program& program, int row, int column);

} // namespace installer
