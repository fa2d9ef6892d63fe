// The direct screen writer and the shadow-buffer refresh after a write.
#include "installer/screen/screen_writer.h"

#include <string>

#include "installer/driver_link/driver_calls.h"
#include "installer/program/program.h"
#include "installer/screen/screen_state.h"
#include "installer/screen/video_cells.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace installer {

namespace {

// Bit 8 of the video flags: writes must wait for the retrace.
constexpr std::uint16_t kSnowFlag = 0x0100;

// Interrupt 10h function FFh: show the shadow buffer's cells from ES:DI.
constexpr std::uint8_t kRefreshFunction = 0xFF;

void load_video_values(pc::Pc& pc, ScreenState& state)
{
    state.writer_segment = driver_call(pc, kReadVideoSegment);
    state.writer_offset = driver_call(pc, kReadVideoOffset);
    state.writer_snow = (driver_call(pc, kReadVideoFlags) & kSnowFlag) != 0;
    state.writer_loaded = true;
}

} // namespace

VideoBuffer writer_video(Program& program)
{
    ScreenState& state = screen_state(program);
    if (!state.writer_loaded)
        load_video_values(program.pc(), state);
    return VideoBuffer {pc::FarPtr {state.writer_segment, state.writer_offset}, state.writer_snow};
}

void PrintAt(std::string_view text, int row, int column, int attribute)
{
    Program& program = current_program();
    pc::Pc& pc = program.pc();
    if (attribute == kReloadVideo) {
        load_video_values(pc, screen_state(program));
        return;
    }
    const VideoBuffer video = writer_video(program);
    const pc::FarPtr first = video.cell(row, column);
    const auto attr = static_cast<std::uint8_t>(attribute);
    pc::FarPtr at = first;
    for (char c : text) {
        write_cell(pc, video, at, make_cell(static_cast<std::uint8_t>(c), attr));
        at = at.plus(2);
    }
    RefreshShadow(first, text.size());
}

std::uint8_t screen_char(Program& program, int row, int column)
{
    const ScreenSettings& s = program.screen();
    const VideoBuffer video {pc::FarPtr {s.VideoSegment, s.VideoOffset}};
    return program.pc().memory().byte(video.cell(row, column));
}

void RefreshShadow(pc::FarPtr first, std::size_t cells)
{
    Program& program = current_program();
    ScreenState& state = screen_state(program);
    if (cells == 0)
        return;
    // Fetched on the first write rather than the first call: the reload
    // call of the start-up check comes before the message file is chosen.
    if (!state.refresh_type_read) {
        state.refresh_type = video_kind_named(GetMessage(msg::kRefreshingVideoType));
        state.refresh_type_read = true;
    }
    if (state.refresh_type != program.screen().VideoType)
        return;
    pc::Regs r;
    r.set_ah(kRefreshFunction);
    r.es = first.segment;
    r.di = first.offset;
    r.cx = static_cast<std::uint16_t>(cells);
    program.pc().intr(0x10, r);
}

} // namespace installer
