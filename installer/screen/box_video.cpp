// Direct cell work of the boxes in video memory. After each change the
// rows it touched are handed to the shadow-buffer refresh, so that boxes
// show under a multitasker that needs it just as texts do.
#include "installer/screen/box_video.h"

#include <algorithm>

#include "installer/program/program.h"
#include "installer/screen/box_chars.h"
#include "installer/screen/screen_writer.h"
#include "pc/machine/machine.h"
#include "pc/bios/video.h"

namespace installer {

namespace {

constexpr std::uint16_t kEquipmentVideoBits = 0x0030;
constexpr std::uint16_t kEquipmentMonochrome = 0x0030;

using namespace box_chars;

// Writes one row of cells: `left` and `right` at the ends, `middle` between.
void write_row(pc::Pc& pc, const VideoBuffer& video, int row, int from, int to, std::uint8_t left, std::uint8_t middle,
               std::uint8_t right, std::uint8_t attribute)
{
    for (int c = from; c <= to; ++c) {
        const std::uint8_t ch = c == from ? left : c == to ? right : middle;
        write_cell(pc, video, video.cell(row, c), make_cell(ch, attribute));
    }
}

// Calls `visit(i, row, column)` for every cell of `area`, row by row, i
// counting the cells from 0.
template <class Visit>
void each_cell(const CellRect& area, Visit visit)
{
    int i = 0;
    for (int row = area.top; row <= area.bottom; ++row)
        for (int c = area.left; c <= area.right; ++c)
            visit(i++, row, c);
}

} // namespace

void refresh_rows(const VideoBuffer& video, int first, int last)
{
    first = std::max(first, 1);
    if (last < first)
        return;
    RefreshShadow(video.cell(first, 1), static_cast<std::size_t>((last - first + 1) * pc::kScreenColumns));
}

VideoBuffer box_video(Program& program)
{
    const ScreenSettings& s = program.screen();
    if (s.VideoType == VideoKind::cga) {
        const std::uint16_t equipment = program.pc().memory().bda_word(pc::bda::kEquipment);
        const std::uint16_t segment = (equipment & kEquipmentVideoBits) == kEquipmentMonochrome
                                          ? pc::kMonoVideoSegment
                                          : pc::kColourVideoSegment;
        return VideoBuffer {pc::FarPtr {segment, 0}, s.NoSnowCheck == 0};
    }
    return VideoBuffer {pc::FarPtr {s.VideoSegment, s.VideoOffset}, false};
}

void save_cells(Program& program, BoxRecord& record)
{
    const VideoBuffer video = box_video(program);
    pc::Pc& pc = program.pc();
    each_cell(record.saved(), [&](int i, int row, int c) { record.set_cell(i, read_cell(pc, video, video.cell(row, c))); });
}

void restore_cells(Program& program, const BoxRecord& record)
{
    const VideoBuffer video = box_video(program);
    pc::Pc& pc = program.pc();
    each_cell(record.saved(), [&](int i, int row, int c) { write_cell(pc, video, video.cell(row, c), record.cell(i)); });
    refresh_rows(video, record.saved().top, record.saved().bottom);
}

void draw_frame(Program& program, const CellRect& inside, std::uint8_t attribute)
{
    pc::Pc& pc = program.pc();
    const VideoBuffer video = box_video(program);
    const int from = inside.left - 1;
    const int to = inside.right + 1;
    write_row(pc, video, inside.top - 1, from, to, kTopLeft, kHorizontal, kTopRight, attribute);
    for (int row = inside.top; row <= inside.bottom; ++row)
        write_row(pc, video, row, from, to, kVertical, kBlank, kVertical, attribute);
    write_row(pc, video, inside.bottom + 1, from, to, kBottomLeft, kHorizontal, kBottomRight, attribute);
    refresh_rows(video, inside.top - 1, inside.bottom + 1);
}

void fill_blanks(Program& program, const CellRect& area, std::uint8_t attribute)
{
    pc::Pc& pc = program.pc();
    const VideoBuffer video = box_video(program);
    for (int row = area.top; row <= area.bottom; ++row)
        write_row(pc, video, row, area.left, area.right, kBlank, kBlank, kBlank, attribute);
    refresh_rows(video, area.top, area.bottom);
}

void set_attributes(Program& program, const CellRect& area, std::uint8_t attribute)
{
    const VideoBuffer video = box_video(program);
    pc::Pc& pc = program.pc();
    each_cell(area, [&](int, int row, int c) { write_attribute(pc, video, video.cell(row, c), attribute); });
    refresh_rows(video, area.top, area.bottom);
}

void scroll_up(Program& program, const CellRect& area, int lines, std::uint8_t attribute)
{
    const VideoBuffer video = box_video(program);
    pc::Pc& pc = program.pc();
    lines = std::clamp(lines, 0, area.rows());
    for (int row = area.top; row + lines <= area.bottom; ++row)
        for (int c = area.left; c <= area.right; ++c)
            write_cell(pc, video, video.cell(row, c), read_cell(pc, video, video.cell(row + lines, c)));
    for (int row = area.bottom - lines + 1; row <= area.bottom; ++row)
        write_row(pc, video, row, area.left, area.right, kBlank, kBlank, kBlank, attribute);
    refresh_rows(video, area.top, area.bottom);
}

} // namespace installer
