// LineMonitor: the serial line monitor's operations over the resident
// driver's line (interrupt 14h), its state from one call to the next, and
// its own status line.
#include "installer/line_monitor/line_monitor.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "installer/driver_link/driver_calls.h"
#include "installer/errors/error_box.h"
#include "installer/line_monitor/line_display.h"
#include "installer/line_monitor/line_files.h"
#include "installer/line_monitor/monitor_state.h"
#include "installer/lists/pick_list.h"
#include "installer/program/program.h"
#include "installer/screen/screen_layout.h"
#include "installer/screen/screen_writer.h"
#include "installer/screen/status_lines.h"
#include "installer/screen/video_cells.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "pc/toolbox.h"
#include "pc/bios/video.h"

namespace installer {

namespace {

constexpr int kChoiceOff = 3;

constexpr std::uint16_t kDataWaiting = 0x0100;
constexpr std::uint16_t kNegative = 0x8000;
// The most characters one turn of pace 2 takes: far more than a line
// brings between two looks for a key, and few enough that a key typed
// meanwhile is never held up.
constexpr int kMostPerTurn = 4096;

// Writes `text` at row 25 from column 1 straight into video memory, cut at
// the screen's right edge: the monitor writes on every character, so the
// multitasker's shadow buffer is left to the other screen writes. With
// `whole_row`, the columns after the text are blanked in the screen colours,
// so that nothing of the status line's labels stays beside it.
void write_status(Program& program, const std::string& text, int attribute, bool whole_row)
{
    const VideoBuffer video = writer_video(program);
    const ScreenSettings& s = program.screen();
    const auto blank = make_cell(' ', colour_attribute(s.ScreenFore, s.ScreenBack));
    const std::size_t end = whole_row ? pc::kScreenColumns : std::min<std::size_t>(text.size(), pc::kScreenColumns);
    pc::FarPtr at = video.cell(kStatusRow, 1);
    for (std::size_t i = 0; i < end; ++i) {
        const auto cell = i < text.size()
                              ? make_cell(static_cast<std::uint8_t>(text[i]), static_cast<std::uint8_t>(attribute))
                              : blank;
        write_cell(program.pc(), video, at, cell);
        at = at.plus(2);
    }
}

int normal_attribute()
{
    const ScreenSettings& s = screen_settings();
    return colour_attribute(s.NormalFore, s.NormalBack);
}

void draw_pause(Program& program, const MonitorState& state)
{
    const ScreenSettings& s = screen_settings();
    write_status(program, " " + state.title + " ", colour_attribute(s.NormalFore, s.NormalBack | 8), false);
}

void redraw(Program& program, const MonitorState& state)
{
    if (state.paused)
        draw_pause(program, state);
    else
        write_status(program, " " + state.title + " " + state.display.text(), normal_attribute(), true);
}

// Ends monitoring. `show` writes the title and the off text over the
// monitor's line, so that none of its last characters stay.
void switch_off(Program& program, MonitorState& state, bool show)
{
    if (show)
        write_status(program, " " + state.title + " " + GetMessage(msg::kMonitorOff), normal_attribute(), true);
    if (state.marker) {
        toolbox().close(*state.marker);
        state.marker.reset();
    }
    state.started = false;
    state.paused = false;
    state.port.reset();
    state.display.clear();
    state.watch.clear();
    common_data().put_number(field::kLineMonitor, 0);
}

bool first_call(Program& program, MonitorState& state)
{
    state.title = GetMessage(msg::kMonitorTitle);
    state.watch = common_data().text(field::kMonitorWatch);
    const std::string name = GetMessage(msg::kLineTable);
    const LineTable table = ReadLineTable(name);
    if (table.notice) {
        ErrorBox(*table.notice, *table.notice == msg::kNoTableFile ? name : std::string {});
        return false;
    }
    state.display.set_table(table.table);
    state.display.set_sequence_chars(GetMessage(msg::kSequenceCharacters));
    set_line_monitor_redraw(program, [] { LineMonitor(kLineMonitorRedraw); });
    state.ready = true;
    return true;
}

void look_for_watch_file(MonitorState& state)
{
    state.watch_looked_for = true;
    const std::string on_program_drive = std::string(1, screen_settings().ProgramDrive) + GetMessage(msg::kWatchOnProgramDrive);
    if (std::optional<std::string> text = ReadWatchText({on_program_drive, GetMessage(msg::kWatchHere)}))
        state.watch = *text;
}

void start_monitoring(Program& program, MonitorState& state)
{
    const std::string marker = std::string(1, screen_settings().DataDrive) + GetMessage(msg::kMonitorMarker);
    const auto created = toolbox().create(marker, 0);
    if (created.ok())
        state.marker = created.value;
    state.started = true;
    state.last_shown_tick.reset();
    state.display.reset();
    common_data().put_text(field::kMonitorDisplay, state.display.text());
    redraw(program, state);
}

// What one look at the line gave.
enum class Look { taken, nothing, gone };

// Takes one character from the line when one waits and passes it to the
// display; `shown` is set when it entered the display line.
Look take_one(Program& program, MonitorState& state, std::uint8_t port, bool& shown)
{
    const std::uint16_t status = driver_call(program.pc(), kPortStatus, port);
    if (status == kNoLine)
        return Look::gone;
    if ((status & kDataWaiting) == 0)
        return Look::nothing;
    const std::uint16_t got = driver_call(program.pc(), kReceive, port);
    if ((got & kNegative) != 0)
        return Look::nothing;
    switch (state.display.receive(static_cast<std::uint8_t>(got & 0xFF))) {
    case Received::beep:
        toolbox().beep();
        break;
    case Received::shown:
        shown = true;
        // The notification is raised by the character that completes the
        // watch text, once for each time it arrives, not on every turn
        // after it.
        if (state.display.ends_with(state.watch))
            common_data().put_number(field::kNotification, 1);
        break;
    case Received::hidden:
        break;
    }
    return Look::taken;
}

// One turn: at pace 1 characters until one is shown, and only when the
// clock has ticked since the last one shown; at pace 2 every character
// that waits on the line, so that the row keeps up with a fast line. Either
// takes at most kMostPerTurn, and the row is drawn once for the turn.
void turn(Program& program, MonitorState& state, std::uint8_t port)
{
    common_data().put_number(field::kLineMonitor, 1);
    const bool scroll = (program.pc().memory().bda_byte(pc::bda::kKeyFlags) & pc::key_flag::kScrollLock) != 0;
    if (scroll) {
        if (!state.paused) {
            state.paused = true;
            draw_pause(program, state);
        }
        return;
    }
    if (state.paused) {
        state.paused = false;
        redraw(program, state);
    }
    if (!state.watch_looked_for)
        look_for_watch_file(state);
    if (!state.started)
        start_monitoring(program, state);
    state.port = port;

    const std::uint32_t now = program.pc().clock().ticks();
    if (state.pace != kPaceEvery && state.last_shown_tick == now)
        return;
    bool shown = false;
    Look look = Look::taken;
    for (int taken = 0; taken < kMostPerTurn && !(shown && state.pace != kPaceEvery); ++taken) {
        look = take_one(program, state, port, shown);
        if (look != Look::taken)
            break;
    }
    // What the line sent before it went is shown first.
    if (shown) {
        state.last_shown_tick = now;
        redraw(program, state);
    }
    if (look == Look::gone)
        switch_off(program, state, true);
}

void ask(Program& program, MonitorState& state, std::uint8_t port)
{
    CommonData& common = common_data();
    const int was_on = common.number(field::kLineMonitor);
    common.put_number(field::kLineMonitor, 0);
    pc::Video& video = program.pc().video();
    const int row = video.cursor_row();
    const int column = video.cursor_column();
    const PickResult answer =
        AskChoice(GetMessage(msg::kMonitorChoices), ",", GetMessage(msg::kMonitorChoiceTitle), 1, 1);
    common.put_number(field::kLineMonitor, was_on);
    video.set_cursor(row, column);
    if (was_on != 0)
        redraw(program, state);
    if (answer.text == kEscAnswer)
        return;
    if (answer.index == kChoiceOff) {
        switch_off(program, state, true);
        return;
    }
    state.pace = answer.index == kPaceEvery ? kPaceEvery : kPaceTick;
    turn(program, state, port);
}

} // namespace

std::optional<std::uint16_t> LineMonitorWakePort()
{
    const MonitorState& state = monitor_state(current_program());
    if (!state.started || state.paused || state.pace != kPaceEvery || common_data().number(field::kLineMonitor) == 0)
        return std::nullopt;
    return state.port;
}

void LineMonitor(int op)
{
    Program& program = current_program();
    MonitorState& state = monitor_state(program);
    if (op == kLineMonitorReset) {
        if (state.marker)
            toolbox().close(*state.marker);
        state = MonitorState {};
        return;
    }
    if (!state.ready && !first_call(program, state))
        return;
    const std::uint16_t port = driver_call(program.pc(), kAskPort);
    if (port == kNoLine) {
        // The line went away: off without a word, but the row the monitor
        // held no longer shows characters as though it were still on.
        switch_off(program, state, common_data().number(field::kLineMonitor) != 0);
        return;
    }
    const auto port_number = static_cast<std::uint8_t>(port & 0xFF);
    switch (op) {
    case kLineMonitorAsk:
        ask(program, state, port_number);
        break;
    case kLineMonitorTurn:
        turn(program, state, port_number);
        break;
    case kLineMonitorRedraw:
        redraw(program, state);
        break;
    default:
        break;
    }
}

} // namespace installer
