// A small program for the virtual PC: draws a frame, echoes the keys it
// gets (the last 50 typed characters, and how many there are), shows what
// is in drive A:, keeps a choice of three in a small list (Up and Down move
// its bar), and beeps on F1. The cursor stands after the typed text, a half
// block while the keyboard's insert state is on and an underline otherwise
// (Ins switches it); Ctrl+Backspace clears the text.
// Esc ends it and leaves a command in the type-ahead buffer, the way an
// installer hands over to the program it installed.
#include "pc/bios/console.h"
#include "pc/dos/dos.h"
#include "pc/bios/keyboard.h"
#include "pc/frontend/keys.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "pc/runner.h"
#include "pc/bios/video.h"
#include "support/standard_options.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFrameTop = 3, kFrameBottom = 21, kFrameLeft = 6, kFrameRight = 75;
constexpr std::size_t kShownTyped = 50, kMaxTyped = 1000;
constexpr int kListRow = 17, kListColumn = 21;
constexpr const char* kChoices[] = {" One          ", " Two          ", " Three        "};
constexpr int kChoiceCount = 3;

void put_text(pc::Pc& pc, int row, int column, const std::string& text, std::uint8_t attribute)
{
    for (std::size_t i = 0; i < text.size(); ++i)
        pc.video().put(row - 1, column - 1 + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attribute);
}

void field(pc::Pc& pc, int row, const std::string& label, const std::string& value)
{
    std::string text = label + value;
    text.resize(kFrameRight - kFrameLeft - 5, ' ');
    put_text(pc, row, kFrameLeft + 3, text, pc::make_attribute(15, 1));
}

void draw_frame(pc::Pc& pc)
{
    std::uint8_t a = pc::make_attribute(14, 1);
    for (int c = kFrameLeft; c <= kFrameRight; ++c) {
        pc.video().put(kFrameTop - 1, c - 1, 205, a);
        pc.video().put(kFrameBottom - 1, c - 1, 205, a);
    }
    for (int r = kFrameTop; r <= kFrameBottom; ++r) {
        pc.video().put(r - 1, kFrameLeft - 1, 186, a);
        pc.video().put(r - 1, kFrameRight - 1, 186, a);
    }
    pc.video().put(kFrameTop - 1, kFrameLeft - 1, 201, a);
    pc.video().put(kFrameTop - 1, kFrameRight - 1, 187, a);
    pc.video().put(kFrameBottom - 1, kFrameLeft - 1, 200, a);
    pc.video().put(kFrameBottom - 1, kFrameRight - 1, 188, a);
    std::string title = " Virtual PC demo ";
    put_text(pc, kFrameTop, (80 - static_cast<int>(title.size())) / 2 + 1, title, pc::make_attribute(15, 4));
}

// The cursor after the typed text, shaped by the insert state.
void place_cursor(pc::Pc& pc, const std::string& typed)
{
    pc::Regs flags;
    flags.ax = 0x0200;
    pc.intr(0x16, flags);
    bool insert = (flags.al() & pc::key_flag::kInsert) != 0;
    pc::Console& con = pc.console();
    con.locate(11, kFrameLeft + 3 + 11 + static_cast<int>(std::min(typed.size(), kShownTyped)));
    con.cursor_shape(insert ? 3 : 6, 7);
    con.show_cursor(true);
}

// The list of choices, black on cyan, its bar black on light grey.
void draw_choices(pc::Pc& pc, int chosen)
{
    for (int i = 0; i < kChoiceCount; ++i)
        put_text(pc, kListRow + i, kListColumn, kChoices[i], i == chosen ? pc::make_attribute(0, 7) : pc::make_attribute(0, 3));
}

void show_typed(pc::Pc& pc, const std::string& typed)
{
    field(pc, 11, "Typed:     ", typed.size() > kShownTyped ? typed.substr(typed.size() - kShownTyped) : typed);
    field(pc, 12, "Length:    ", std::to_string(typed.size()));
}

std::string disk_in_a(pc::Pc& pc)
{
    if (!pc.drives().find('A'))
        return "no drive A:";
    pc::FindState state;
    auto first = pc.dos().find_first("A:\\*.*", 0, state);
    if (first.error == pc::Error::drive_not_ready)
        return "none";
    return first.ok() ? first.value.name + " ..." : "an empty disk";
}

void demo(pc::Pc& pc)
{
    pc::Console& con = pc.console();
    con.color(7, 1);
    con.cls();
    con.show_cursor(false);
    draw_frame(pc);

    pc::Regs date;
    date.ax = 0x2A00;
    pc.intr(0x21, date);
    char date_text[16];
    std::snprintf(date_text, sizeof date_text, "%04d-%02d-%02d", date.cx, date.dh(), date.dl());

    field(pc, 5, "Keys arrive here. Esc ends the demo, F1 beeps.", "");
    field(pc, 6, "Ctrl-F4 swaps the disk in A:. Up and Down choose.", "");
    field(pc, 7, "Ins switches the cursor, Ctrl+Backspace clears the text.", "");
    field(pc, 9, "Last key:  ", "(none yet)");
    show_typed(pc, "");
    field(pc, 13, "Date:      ", date_text);
    field(pc, 15, "Disk in A: ", disk_in_a(pc));
    field(pc, kListRow, "Choice:", "");
    int chosen = 0;
    draw_choices(pc, chosen);
    put_text(pc, 25, 1, std::string(" pcdemo on ") + pc.dos().current_path() + std::string(60, ' '),
             pc::make_attribute(0, 7));

    std::string typed;
    place_cursor(pc, typed);
    std::uint32_t last_check = pc.clock().ticks();
    for (;;) {
        pc::Regs peek;
        peek.ax = 0x0100;
        pc.intr(0x16, peek);
        if (pc.clock().ticks() - last_check >= 9) {
            last_check = pc.clock().ticks();
            field(pc, 15, "Disk in A: ", disk_in_a(pc));
        }
        if (peek.zero)
            continue;
        pc::Regs read;
        read.ax = 0x0000;
        pc.intr(0x16, read);
        auto ch = static_cast<std::uint8_t>(read.ax & 0xFF);
        field(pc, 9, "Last key:  ", pc::key_name(read.ax));
        if (read.ax == 0x011B)
            break;
        if (read.ax == 0x3B00)
            pc.beep();
        if (read.ax == 0x4800 || read.ax == 0x5000) {
            chosen = std::clamp(chosen + (read.ax == 0x5000 ? 1 : -1), 0, kChoiceCount - 1);
            draw_choices(pc, chosen);
        }
        if (ch == 8 && !typed.empty())
            typed.pop_back();
        else if (ch == 127)
            typed.clear();
        else if (ch >= 32 && typed.size() < kMaxTyped)
            typed.push_back(static_cast<char>(ch));
        show_typed(pc, typed);
        place_cursor(pc, typed);
    }

    // Hand over to the next program: change to the start drive and run
    // \PCDEMO there, as typed at the DOS prompt.
    std::string next = std::string(1, pc.drives().current()) + ":\r\\PCDEMO\r";
    for (char c : next) {
        pc::Regs store;
        store.ax = 0x0500;
        store.cx = static_cast<std::uint8_t>(c);
        pc.intr(0x16, store);
    }
    pc::Regs end;
    end.ax = 0x4C00;
    pc.intr(0x21, end);
}

constexpr const char* kHelp =
    "usage: pcdemo\n"
    "\n"
    "Runs a small program on the virtual PC: it draws a frame, echoes the keys\n"
    "it gets, shows what is in drive A:, moves the bar of a small list with Up\n"
    "and Down, and beeps on F1; Esc ends it. It runs in the terminal (at least\n"
    "80x25), or from a key script when INSTALLER_SCRIPT is set; the INSTALLER_*\n"
    "settings map the drives.\n"
    "\n"
    "Exit status: 0 after Esc, 2 for bad settings or a bad script, 3 for a\n"
    "script that failed or was used up, 124 when a scripted run outlived its\n"
    "limit, 128 + n after signal n, 70 for a fault of the virtual PC.\n";

} // namespace

// Arguments other than a lone --help or --version are ignored, as they
// always were.
int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv, argv + argc);
    if (const auto done = support::standard_option_as_started(args, "pcdemo", kHelp))
        return *done;
    return pc::run_program("pcdemo", demo);
}
