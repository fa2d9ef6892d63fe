// The direct video routines of the boxes: which buffer they use, saving and
// restoring the cells of a rectangle, frames, blank fills, attribute-only
// shadows and scrolling. Texts are not drawn here but with PrintAt.
#pragma once

#include <cstdint>

#include "installer/screen/box_record.h"
#include "installer/screen/video_cells.h"

namespace installer {

class Program;

// The buffer the box routines read and write. On a CGA it is the adapter's
// own segment (B000h when the equipment word reports a monochrome adapter)
// and every cell waits for the retrace unless NoSnowCheck is set;
// otherwise the screen buffer of the shared settings at full speed.
VideoBuffer box_video(Program& program);

// Has a multitasker that keeps a shadow buffer show the whole rows `first`
// to `last` of `video`, counted from 1 (rows above the first are left out).
void refresh_rows(const VideoBuffer& video, int first, int last);

// Copies the cells of the record's saved rectangle from the screen into
// the record, row by row, and back.
void save_cells(Program& program, BoxRecord& record);
void restore_cells(Program& program, const BoxRecord& record);

// A double-line frame around `inside`, with the inside blanked, all in
// `attribute`.
void draw_frame(Program& program, const CellRect& inside, std::uint8_t attribute);
// Every cell of `area` becomes a blank in `attribute`.
void fill_blanks(Program& program, const CellRect& area, std::uint8_t attribute);
// Sets only the attribute byte of every cell of `area`.
void set_attributes(Program& program, const CellRect& area, std::uint8_t attribute);
// Moves the rows of `area` up by `lines` and blanks the rows that come free.
void scroll_up(Program& program, const CellRect& area, int lines, std::uint8_t attribute);

} // namespace installer
