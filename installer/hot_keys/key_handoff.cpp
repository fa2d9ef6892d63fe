// The key hand-offs to the help screen, the hot keys and the line monitor.
#include "installer/hot_keys/key_handoff.h"

#include <string>

#include "installer/hot_keys/hot_key_state.h"
#include "installer/hot_keys/hot_keys.h"
#include "installer/input/get_key.h"
#include "installer/input/input_box.h"
#include "installer/input/scan_codes.h"
#include "installer/line_monitor/line_monitor.h"
#include "installer/program/program.h"
#include "installer/screen/status_lines.h"
#include "installer/shared/common_fields.h"

namespace installer {

namespace {
constexpr char kHelpFill = 95;
} // namespace

// The help text is fetched once and kept. A call that comes while the help
// is showing (F1 in its own input box) returns at once, so the help never
// opens on top of itself.
void ShowHelp(std::string_view)
{
    HotKeyState& state = hot_key_state(current_program());
    if (state.help_showing)
        return;
    state.help_showing = true;
    struct Done {
        HotKeyState& state;
        ~Done() { state.help_showing = false; }
    } done {state};
    if (state.help_text.empty())
        state.help_text = GetMessage(msg::kHelpText);
    InputBox(state.help_text, "X", {.row = 12, .column = kCentredColumn, .hidden = true, .fill = kHelpFill});
}

// The key comes as character 0 and its scan code; anything else is no hot key.
void HandleHotKey(std::string_view key, std::string_view context)
{
    if (key.size() == 2 && key[0] == '\0')
        RunHotKey(static_cast<unsigned char>(key[1]), context);
}

bool DispatchKey(int scan, messages::MessageId context)
{
    if (scan == kScanF1) {
        ShowHelp("");
        return false;
    }
    if (scan == kNotificationScan) {
        common_data().put_text(field::kNotice, "    " + GetMessage(msg::kArrivalNotice) + "    ");
        HeaderRight();
        return false;
    }
    HandleHotKey(extended_key(scan), GetMessage(context));
    return true;
}

void connect_key_hand_offs(Program& program)
{
    program.key_hand_offs.key = DispatchKey;
    program.key_hand_offs.monitor_turn = [] { LineMonitor(kLineMonitorTurn); };
    program.key_hand_offs.monitor_port = LineMonitorWakePort;
}

} // namespace installer
