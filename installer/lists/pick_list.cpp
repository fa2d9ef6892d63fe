// PickList and AskChoice: place and open the list's box, run the list
// window, and act on the keys it hands back (help, a notification, hot
// keys) until the user ends the list with Enter or Esc.
#include "installer/lists/pick_list.h"

#include <algorithm>

#include "installer/helpers/text_helpers.h"
#include "installer/input/get_key.h"
#include "installer/lists/list_window.h"
#include "installer/program/program.h"
#include "installer/screen/boxes.h"
#include "installer/screen/screen_layout.h"
#include "installer/screen/status_lines.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// A box whose frame reaches the clock's row turns the clock off.
constexpr int kClockClearRow = kClockRow + 2;

std::string label(messages::MessageId message)
{
    return " " + GetMessage(message) + " ";
}

struct Placement {
    int top = 0, left = 0, bottom = 0, right = 0;
};

Placement place_box(pc::Pc& pc, int n, int width, int row, int col)
{
    Placement p;
    if (row == kCentredListRow) {
        p.top = std::max(kListTopRow, half_to_even(2 * kListCentreRow - n));
        p.left = std::max(kListLeftColumn, centre_column(width));
    } else {
        StatusLine(label(msg::kListStatus), label(msg::kHelpLabel), label(msg::kBackLabel));
        const pc::Console& console = pc.console();
        const bool at_cursor = row == 0 || col == 0;
        p.top = row == 0 ? console.row() : row;
        p.left = at_cursor ? console.column() + 2 : col;
        if (col == kCentredColumn)
            p.left = centre_column(width);
    }
    // An empty list still gets a box of one row.
    p.bottom = std::max(p.top, std::min(p.top + n - 1, kListBottomRow));
    p.right = std::min(width + p.left + 1, kListRightColumn);
    return p;
}

// The first entry to show and the bar's row for the entry to highlight
// first; out-of-range requests fall back to the first entry.
WindowState start_state(int n, int page, int selected, int top)
{
    if (selected < 1 || selected > n)
        selected = 1;
    if (n <= page || top < 1 || top > n || selected < top)
        top = 1;
    return WindowState {top, selected - top + 1, 1, {}};
}

} // namespace

PickResult PickList(std::string_view items, int& handle, const PickListOptions& options)
{
    common_data().put_number(field::kListActive, 1);
    const ListEntries entries = load_entries(items, options.separator);
    const int n = entries.count();

    bool clock_stopped = false;
    int box_top = 0;
    if (handle == 0) {
        Placement p = place_box(current_program().pc(), n, entries.width, options.row, options.column);
        if (p.top < kClockClearRow) {
            toolbox().clock_off();
            clock_stopped = true;
        }
        handle = OpenBox(p.top, p.left, p.bottom, p.right, options.title);
        box_top = p.top;
    }
    const auto record = BoxRecord::load(handle);
    const int page = record ? record->inside().rows() : 1;
    WindowState state = start_state(n, page, options.selected, options.top);

    PickResult result;
    for (;;) {
        const WindowResult ended = RunListWindow(handle, entries, state);
        const int current = std::min(state.top + state.bar - 1, n);
        result.index = current;
        result.top = state.top;
        if (ended.end == WindowEnd::enter) {
            result.text = current >= 1 ? entries.texts[static_cast<std::size_t>(current)] : std::string {};
            TrimText(result.text);
            break;
        }
        if (ended.end == WindowEnd::esc) {
            result.text = kEscAnswer;
            break;
        }
        // A hot key that raised the abort flag ends the list as Esc does.
        if (HandOverKey(ended.scan, msg::kPickListContext) && common_data().number(field::kAbort) == 1) {
            result.text = kEscAnswer;
            break;
        }
    }

    if (options.close_box) {
        CloseBox(handle);
        handle = 0;
    }
    // The clock comes back once nothing of the list's box covers its row.
    const bool box_over_clock = handle != 0 && clock_stopped && box_top < kClockClearRow;
    if (screen_settings().ClockFlag && !box_over_clock)
        toolbox().clock_on();
    common_data().put_number(field::kListActive, 0);
    return result;
}

PickResult AskChoice(std::string_view items, std::string_view separator, std::string_view title, int selected,
                     int top)
{
    int handle = 0;
    return PickList(items, handle,
                    {.separator = separator, .title = title, .close_box = true, .selected = selected, .top = top,
                     .row = kCentredListRow});
}

} // namespace installer
