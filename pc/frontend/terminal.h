// The terminal front end (ncursesw): draws the video buffer and the cursor
// (code page 437 glyphs as Unicode, 16 foreground and 8 background colours,
// the blink bit shown as a bright background; on a terminal with fewer than
// 8 colours, or with NO_COLOR set, the attributes as the terminal's
// renditions, renditions.h), redrawing only the cells that changed; shows
// the cursor's shape with the terminal's cursor-style sequence where its
// terminal description has one (cursor_style below); decodes the
// terminal's keys (keys.h) into the type-ahead buffer, where keys the
// buffer has no room for yet wait on the host (Keyboard::hold), and its
// mouse reports into the mouse state. Ctrl-F4 opens the disk chooser on the
// bottom row: a drive letter (A or B), then a disk number of the drive's
// list or 0 for none, Esc to cancel; what is in the drive then shows there
// for a moment. Keys typed into the chooser do not reach the PC.
//
// What the diskette drives hold, with the hint that Ctrl-F4 changes them,
// stands in the terminal's title (through the description's status line,
// tsl and fsl, where it has one, else xterm's title sequence where the
// description says the terminal understands it, the XT flag) and, on a
// terminal of 26 rows or more, on the row under the PC's screen.
//
// All terminal input and output goes through the controlling terminal
// (/dev/tty), so redirected standard streams do not disturb it. A terminal
// smaller than 80x25 is asked to grow (resize_request); while it stays too
// small, and after a resize that makes it so, a notice says how to make it
// larger, and the program waits, taking no keys, until it fits. The
// terminal is restored by finish() on every way out (its title, and its
// size when it grew on request): the runner calls it after a normal end or
// an exit code; SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program at its
// next polling point (end_signals.h; a second signal restores the terminal
// at once and leaves).
#pragma once

#include "pc/frontend/keys.h"
#include "pc/frontend/renditions.h"
#include "pc/machine/frontend.h"
#include "pc/machine/settings.h"
#include "pc/bios/video.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <termios.h>

namespace pc {

struct TerminalEvent;

// The terminal cursor style (the parameter of "CSI n SP q") that stands
// for a cursor shape: a blinking underline, a blinking bar for the half
// block (the nearest a terminal has between an underline and a block), a
// blinking block for the full block; 0 (the terminal's default) for a
// hidden cursor, which is switched off instead.
int cursor_style(CursorShape shape);

class TerminalFrontEnd : public FrontEnd {
public:
    // Opens the controlling terminal and sets it up for program `name`
    // (shown in the title); nullptr with `error` set when there is none or
    // TERM names nothing usable.
    static std::unique_ptr<TerminalFrontEnd> start(const std::string& name, const Config& config,
                                                   std::string& error);
    ~TerminalFrontEnd() override;

    // Called once the machine exists (turns on mouse reports for a mouse).
    void attach(Pc& pc);
    void pump(Pc& pc, PollReason why) override;
    void beep() override;
    // Restores the terminal; safe to call more than once.
    void finish();

private:
    TerminalFrontEnd() = default;
    void set_up_colours();
    void read_input(int timeout_ms);
    void handle(Pc& pc, const TerminalEvent& event);
    void key(Pc& pc, KeyPress key);
    // Asks a terminal smaller than the screen to grow, and waits a moment
    // for it to do so.
    void ask_to_grow();
    void check_size();
    void draw(Pc& pc);
    void draw_cell(int index, std::uint16_t word, bool mono, bool is_pointer);
    void draw_bottom_row(Pc& pc, bool status_on);
    void show_title(Pc& pc);
    void show_cursor(Pc& pc);
    // The disk chooser: one key of it, and its prompt.
    void chooser_key(Pc& pc, std::uint16_t code);
    std::string chooser_prompt(Pc& pc) const;
    void show_status(std::string text);
    std::string cursor_style_reset() const; // puts the terminal's own cursor style back

    int fd_ = -1;
    std::FILE* in_ = nullptr;
    std::FILE* out_ = nullptr;
    void* screen_ = nullptr; // SCREEN*
    termios saved_{};
    bool active_ = false;
    bool mouse_reports_ = false;
    int esc_delay_ms_ = 100;
    std::uint8_t erase_ = 0x7F; // the byte the terminal's Backspace key sends
    int colour_mode_ = 0; // 2: 16x16 pairs, 1: 8x8 pairs, 0: renditions (few or no colours, NO_COLOR)
    RenditionSet renditions_;
    bool utf8_ = true;    // the locale can write the glyphs
    std::string program_;
    std::string input_;
    std::optional<std::chrono::steady_clock::time_point> esc_since_;
    std::array<std::uint16_t, 2000> shown_{};
    bool full_redraw_ = true;
    bool too_small_ = false;
    int rows_ = 0, columns_ = 0;            // the terminal's size
    int asked_rows_ = 0, asked_columns_ = 0; // the size asked for, 0 when none was
    int first_rows_ = 0, first_columns_ = 0; // the size at the start
    bool grew_ = false;                      // the terminal grew on request
    std::string status_;
    std::chrono::steady_clock::time_point status_until_{};
    std::chrono::steady_clock::time_point last_draw_{};
    int pointer_cell_ = -1;
    enum class Chooser { closed, drive, disk };
    Chooser chooser_ = Chooser::closed;
    char chooser_drive_ = 0;
    std::string chooser_digits_;
    const char* set_cursor_style_ = nullptr; // the terminal's sequence, null when it has none
    int cursor_style_ = 0;                   // the style shown, 0 while the terminal's own
    enum class TitleWay { none, status_line, xterm };
    TitleWay title_way_ = TitleWay::none;
    bool title_stack_ = false; // the terminal keeps its own title while ours shows (xterm's title stack)
    std::string title_;        // the title shown
};

} // namespace pc
