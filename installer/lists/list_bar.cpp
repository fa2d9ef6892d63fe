// ListBar: the bar of a pick list on one inside row while the list waits
// for the user's next key.
#include <cstdint>
#include <vector>

#include "installer/input/get_key.h"
#include "installer/lists/list_window.h"
#include "installer/lists/pick_list.h"
#include "installer/program/program.h"
#include "installer/screen/box_record.h"
#include "installer/screen/box_video.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"

namespace installer {

namespace {

constexpr std::string_view kEscKey = "\x1b";

} // namespace

std::string ListBar(int handle, int row)
{
    const auto record = BoxRecord::load(handle);
    if (!record || record->holds_no_box())
        return std::string(kEscKey);
    const CellRect inside = record->inside();
    const int screen_row = inside.top + row - 1;
    const bool on_inside = row >= 1 && row <= inside.rows();

    Program& program = current_program();
    pc::Pc& pc = program.pc();
    const VideoBuffer video = box_video(program);
    std::vector<std::uint16_t> kept;
    for (int c = inside.left; on_inside && c <= inside.right; ++c) {
        const pc::FarPtr at = video.cell(screen_row, c);
        kept.push_back(read_cell(pc, video, at));
        write_attribute(pc, video, at, bar_attribute());
    }
    if (on_inside)
        refresh_rows(video, screen_row, screen_row);
    pc.console().show_cursor(false);

    std::string key = WaitForKey();

    for (int c = inside.left; on_inside && c <= inside.right; ++c)
        write_attribute(pc, video, video.cell(screen_row, c),
                        static_cast<std::uint8_t>(kept[static_cast<std::size_t>(c - inside.left)] >> 8));
    if (on_inside)
        refresh_rows(video, screen_row, screen_row);
    return key;
}

} // namespace installer
