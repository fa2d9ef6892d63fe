// GetKey: one look at the keyboard and the mouse per call, with the
// background work of the input loops (date watch, time slice, national Alt
// keys, Ctrl+Alt+X).
#include "installer/input/get_key.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "installer/helpers/file_helpers.h"
#include "installer/input/key_state.h"
#include "installer/input/scan_codes.h"
#include "installer/program/exit_program.h"
#include "installer/program/program.h"
#include "installer/screen/date_text.h"
#include "installer/screen/screen_layout.h"
#include "installer/screen/status_lines.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/console.h"
#include "pc/dos/dos.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/machine.h"
#include "pc/machine/memory.h"
#include "pc/machine/regs.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

// Alt with E, T, I, C, V, M, Z, X, A, S, D, F on the standard layout.
const std::string kStandardAltKeys = {18, 20, 23, 46, 47, 50, 44, 45, 30, 31, 32, 33};
constexpr std::size_t kMaxAltKeys = 12;
constexpr char kListFrame = static_cast<char>(124);
constexpr int kDateWatchEvery = 20;

constexpr std::uint8_t kCtrlAlt = pc::key_flag::kCtrl | pc::key_flag::kAlt;
constexpr int kMouseLeft = 0, kMouseRight = 1, kMouseMiddle = 2;
// How long a two-button mouse may be held before the press counts as a
// press of one button: a button held down for good must not stop the run.
constexpr std::uint32_t kChordWaitTicks = 36;

// Ctrl+Alt+X: the screen is cleared and the program ends at once.
[[noreturn]] void end_at_ctrl_alt_x(pc::Pc& pc)
{
    pc.console().cls();
    ExitProgram(0);
}

void initialise(Program& program, KeyState& state)
{
    state = KeyState {};
    state.initialised = true;
    state.national = kStandardAltKeys;
    state.multitasker = video_kind_named(GetMessage(msg::kYieldingVideoType));
    const std::string keyboard_file = std::string(1, program.screen().ProgramDrive) + GetMessage(msg::kKeyboardFile);
    pc::Dos& dos = program.pc().dos();
    if (CountFiles(dos, keyboard_file) == 1)
        state.national = ReadSmallFile(dos, keyboard_file).substr(0, kMaxAltKeys);
    program.common().put_text(field::kNationalAltKeys, kListFrame + state.national + kListFrame);
    program.common().put_text(field::kStandardAltKeys, kListFrame + kStandardAltKeys + kListFrame);
    // Ctrl+Alt+X ends the program the moment it is pressed, also while the
    // installation runs and no prompt reads keys.
    pc::Pc& pc = program.pc();
    program.toolbox().watch_key(kScanAltX, kCtrlAlt, [&pc] { end_at_ctrl_alt_x(pc); });
}

int dos_day(pc::Pc& pc)
{
    pc::Regs r {.ax = 0x2A00};
    pc.intr(0x21, r);
    return r.dl();
}

void watch_date(Program& program, KeyState& state)
{
    if (state.day < 0)
        state.day = dos_day(program.pc());
    if (++state.calls % kDateWatchEvery != 0)
        return;
    const int today = dos_day(program.pc());
    if (today == state.day)
        return;
    if (const std::optional<std::string> date = DateText())
        program.common().put_text(field::kDate, *date);
    HeaderLeft();
    state.day = today;
}

struct Keystroke {
    int character = 0;
    int scan = 0;
};

std::optional<Keystroke> read_keyboard(pc::Pc& pc)
{
    pc::Regs peek {.ax = 0x0100};
    pc.intr(0x16, peek);
    if (peek.zero)
        return std::nullopt;
    pc::Regs read {.ax = 0x0000};
    pc.intr(0x16, read);
    return Keystroke {read.al(), read.ah()};
}

struct MousePresses {
    int left = 0, middle = 0, right = 0;
    bool any() const { return left + middle + right > 0; }
};

int press_count(pc::Pc& pc, int button)
{
    pc::Regs r {.ax = 0x0005, .bx = static_cast<std::uint16_t>(button)};
    pc.intr(0x33, r);
    return r.bx;
}

pc::Regs mouse_status(pc::Pc& pc)
{
    pc::Regs r {.ax = 0x0003};
    pc.intr(0x33, r);
    return r;
}

void pointer_to_centre(pc::Pc& pc)
{
    pc::Regs r {.ax = 0x0004, .cx = (kCentreColumn - 1) * 8, .dx = (kCentreRow - 1) * 8};
    pc.intr(0x33, r);
}

void give_up_time_slice(pc::Pc& pc)
{
    pc::Regs r {.ax = 0x1000};
    pc.intr(0x15, r);
}

// A two-button mouse gives F1 with both buttons down: after a press of one
// button, waits until either the other one joins it (true) or the pressed
// one is let go (false).
bool chord_of_two(pc::Pc& pc, int pressed)
{
    const std::uint16_t pressed_bit = pressed == kMouseLeft ? 1 : 2;
    const std::uint32_t start = pc.clock().ticks();
    for (;;) {
        const std::uint16_t down = mouse_status(pc).bx & 3;
        if (down == 3)
            return true;
        if ((down & pressed_bit) == 0)
            return false;
        if (pc.clock().ticks() - start >= kChordWaitTicks)
            return false;
        pc.idle();
    }
}

// The key the mouse gives, if any; the pointer's distance from the centre
// of the screen counts only when nothing else gave a key.
std::optional<Keystroke> mouse_key(Program& program, const MousePresses& presses, bool have_key)
{
    const ScreenSettings& s = program.screen();
    const bool mode0 = s.MouseMode == 0, mode1 = s.MouseMode == 1;
    if (s.MouseButtons == 2 && (presses.left > 0 || presses.right > 0) &&
        chord_of_two(program.pc(), presses.left > 0 ? kMouseLeft : kMouseRight))
        return Keystroke {0, kScanF1};
    if ((presses.left > 0 && mode0) || (presses.right > 0 && mode1))
        return Keystroke {13, kScanEnter};
    if ((presses.right > 0 && mode0) || (presses.left > 0 && mode1))
        return Keystroke {27, kScanEsc};
    if (s.MouseButtons == 3 && presses.middle > 0)
        return Keystroke {0, kScanF1};
    if (have_key)
        return std::nullopt;
    const pc::Regs at = mouse_status(program.pc());
    const int row = at.dx / 8 + 1, column = at.cx / 8 + 1, sense = s.MouseSensitivity;
    if (row - sense > kCentreRow)
        return Keystroke {0, kScanDown};
    if (row + sense < kCentreRow)
        return Keystroke {0, kScanUp};
    if (column - sense > kCentreColumn)
        return Keystroke {0, kScanRight};
    if (column + sense < kCentreColumn)
        return Keystroke {0, kScanLeft};
    return std::nullopt;
}

// The national Alt keys: a scan code of the national list becomes the
// standard code at its place; a standard code whose place the national
// list fills with another code is not a key on this keyboard. Nothing for
// a dropped key.
std::optional<int> standard_scan(const KeyState& state, int scan)
{
    const char c = static_cast<char>(scan);
    if (const std::size_t i = state.national.find(c); i != std::string::npos && i < kStandardAltKeys.size())
        return static_cast<unsigned char>(kStandardAltKeys[i]);
    if (const std::size_t i = kStandardAltKeys.find(c); i != std::string::npos && i < state.national.size())
        return std::nullopt;
    return scan;
}

} // namespace

std::string extended_key(int scan) { return std::string {'\0', static_cast<char>(scan)}; }

bool HandOverKey(int scan, messages::MessageId context)
{
    const auto& hand_over = current_program().key_hand_offs.key;
    return hand_over && hand_over(scan, context);
}

KeyInput GetKey(KeyCall call)
{
    Program& program = current_program();
    KeyState& state = key_state(program);
    if (call == KeyCall::initialise || !state.initialised) {
        initialise(program, state);
        if (call == KeyCall::initialise)
            return {};
    }
    if (call == KeyCall::repeat_last)
        return state.last;

    if (program.common().number(field::kLineMonitor) != 0 && program.key_hand_offs.monitor_turn)
        program.key_hand_offs.monitor_turn();
    watch_date(program, state);

    pc::Pc& pc = program.pc();
    const ScreenSettings& s = program.screen();
    std::optional<Keystroke> stroke = read_keyboard(pc);
    MousePresses presses;
    if (s.MouseButtons != 0)
        presses = {press_count(pc, kMouseLeft), press_count(pc, kMouseMiddle), press_count(pc, kMouseRight)};
    if (!stroke && !presses.any() && s.VideoType == state.multitasker)
        give_up_time_slice(pc);

    if (s.MouseButtons != 0) {
        if (std::optional<Keystroke> from_mouse = mouse_key(program, presses, stroke.has_value()))
            stroke = from_mouse;
        if (stroke && !(stroke->character == 0 && stroke->scan == kScanF1))
            pointer_to_centre(pc);
    }

    KeyInput result;
    if (stroke) {
        if (stroke->character != 0) {
            result.key = std::string(1, static_cast<char>(stroke->character));
            result.code = stroke->scan;
        } else if (stroke->scan < 1 || stroke->scan > kScanCapsLock) {
            result.key = extended_key(stroke->scan);
            result.code = stroke->scan;
        } else if (const std::optional<int> scan = standard_scan(state, stroke->scan)) {
            result.key = extended_key(*scan);
            result.code = *scan;
        }
    }

    const std::uint8_t flags = pc.memory().bda_byte(pc::bda::kKeyFlags);
    result.insert = (flags & pc::key_flag::kInsert) != 0;
    result.caps = (flags & pc::key_flag::kCapsLock) != 0;
    result.num = (flags & pc::key_flag::kNumLock) != 0;
    result.scroll = (flags & pc::key_flag::kScrollLock) != 0;

    if (!result.key.empty() && result.code == kScanAltX && (flags & kCtrlAlt) == kCtrlAlt)
        end_at_ctrl_alt_x(pc);
    if (!result.key.empty())
        state.last = result;
    return result;
}

void WaitForInput()
{
    Program& program = current_program();
    std::optional<std::uint16_t> port;
    if (program.common().number(field::kLineMonitor) != 0 && program.key_hand_offs.monitor_port)
        port = program.key_hand_offs.monitor_port();
    program.pc().wait_for_input(port);
}

std::string WaitForKey()
{
    for (;;) {
        std::string key = GetKey().key;
        if (!key.empty())
            return key;
        CommonData& common = common_data();
        if (common.number(field::kNotification) != 0) {
            common.put_number(field::kNotification, 0);
            return extended_key(kNotificationScan);
        }
        WaitForInput();
    }
}

} // namespace installer
