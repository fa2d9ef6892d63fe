// The status line, the two halves of the header line and the read-back of
// the colours kept by the resident driver.
#include "installer/screen/status_lines.h"

#include <array>
#include <cstdint>
#include <string>

#include "installer/driver_link/driver_calls.h"
#include "installer/helpers/file_helpers.h"
#include "installer/program/program.h"
#include "installer/screen/box_chars.h"
#include "installer/screen/screen_layout.h"
#include "installer/screen/screen_state.h"
#include "installer/screen/screen_writer.h"
#include "installer/shared/common_fields.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"
#include "pc/bios/video.h"

namespace installer {

namespace {

// The one-shot notice file's bytes that are shown.
constexpr std::size_t kNoticeBytes = 40;

// The notice file's first bytes, once: the file is deleted after it is read.
// Nothing when the file is not there exactly once.
std::optional<std::string> take_notice_file()
{
    const std::string name = std::string(1, screen_settings().ProgramDrive) + GetMessage(msg::kNoticeFile);
    if (CountFiles(name) != 1)
        return std::nullopt;
    pc::Toolbox& box = toolbox();
    std::string notice;
    auto handle = box.open(name, pc::open_mode::kRead);
    if (handle.ok()) {
        std::array<std::uint8_t, kNoticeBytes> bytes {};
        auto got = box.read(handle.value, bytes);
        if (got.ok())
            notice.assign(bytes.begin(), bytes.begin() + got.value);
        box.close(handle.value);
    }
    box.remove(name);
    return notice;
}

void switch_clock(Program& program, bool on)
{
    pc::Toolbox& box = toolbox();
    if (!on) {
        box.clock_off();
        return;
    }
    const DriverColourSet colours = DriverColours();
    pc::ClockSetup setup = header_clock(screen_settings(), common_data());
    setup.attribute = colour_attribute(colours.fg1, colours.bg1);
    setup.no_snow = !screen_state(program).writer_snow;
    box.clock_setup(setup);
    box.clock_on();
}

} // namespace

pc::ClockSetup header_clock(const ScreenSettings& screen, const CommonData& common)
{
    pc::ClockSetup setup;
    setup.segment = screen.VideoSegment;
    setup.offset = screen.VideoOffset;
    setup.separator = static_cast<char>(common.number(field::kTimeSeparator));
    setup.hour24 = common.number(field::kHour24) != 0;
    setup.row = kClockRow;
    setup.column = kClockColumn;
    return setup;
}

DriverColourSet DriverColours()
{
    pc::Pc& pc = current_program().pc();
    const std::uint16_t first = driver_call(pc, kReadScreenColours);
    const std::uint16_t second = driver_call(pc, kReadNormalColours);
    const std::uint16_t shadow = driver_call(pc, kReadShadow);
    return DriverColourSet {first >> 8, first & 0xFF, second >> 8, second & 0xFF, shadow & 0xFF};
}

int half_to_even(int twice)
{
    const int down = (twice - (twice & 1)) / 2; // floor, for odd negatives too
    if ((twice & 1) == 0)
        return down;
    return down % 2 == 0 ? down : down + 1;
}

int centre_column(int length) { return half_to_even(pc::kScreenColumns - length); }

void StatusLine(std::string_view centre, std::string_view left, std::string_view right)
{
    Program& program = current_program();
    if (program.common().number(field::kLineMonitor) != 0) {
        if (const auto& redraw = screen_state(program).line_monitor_redraw)
            redraw();
        return;
    }
    const ScreenSettings& s = screen_settings();
    PrintAt(std::string(pc::kScreenColumns, ' '), kStatusRow, 1, colour_attribute(s.ScreenFore, s.ScreenBack));
    const int normal = colour_attribute(s.NormalFore, s.NormalBack);
    PrintAt(left, kStatusRow, kStatusLeftColumn, normal);
    PrintAt(centre, kStatusRow, centre_column(static_cast<int>(centre.size())), normal);
    PrintAt(right, kStatusRow, kStatusRightColumn, normal);
}

void HeaderLeft()
{
    const std::string date = common_data().text(field::kDate);
    // A box's frame corner there means a box lies over the header's end.
    if (screen_char(current_program(), kHeaderRow, 1) == box_chars::kTopLeft)
        return;
    const DriverColourSet colours = DriverColours();
    const int attribute = colour_attribute(colours.fg1, colours.bg1);
    PrintAt(std::string(kHeaderHalfWidth, ' '), kHeaderRow, 1, attribute);
    PrintAt(" " + date, kHeaderRow, 1, attribute);
}

void HeaderRight()
{
    // A box's frame corner there means a box lies over the header's end.
    Program& program = current_program();
    const bool covered = screen_char(program, kHeaderRow, pc::kScreenColumns) == box_chars::kTopRight;
    switch_clock(program, false);
    if (covered)
        return;
    const DriverColourSet colours = DriverColours();
    PrintAt(std::string(kHeaderHalfWidth, ' '), kHeaderRow, kHeaderRightHalfColumn, colour_attribute(colours.fg1, colours.bg1));
    CommonData& common = common_data();
    if (auto notice = take_notice_file())
        common.put_text(field::kNotice, *notice);
    const std::string notice = common.text(field::kNotice);
    ScreenSettings& s = screen_settings();
    if (!notice.empty()) {
        const std::string shown = std::string(kHeaderHalfWidth - notice.size(), ' ') + notice;
        PrintAt(shown, kHeaderRow, kHeaderRightHalfColumn, colour_attribute(colours.fg2, colours.bg2));
        s.ClockFlag = false;
        return;
    }
    switch_clock(program, s.ClockFlag);
}

void set_line_monitor_redraw(Program& program, std::function<void()> redraw)
{
    screen_state(program).line_monitor_redraw = std::move(redraw);
}

} // namespace installer
