// ncursesw drawing, terminal input and terminal restoration.
#include "terminal.h"

#include "support/cp437.h"
#include "errors.h"
#include "keyboard.h"
#include "keys.h"
#include "machine.h"
#include "mouse.h"
#include "video.h"

#include <cctype>
#include <cerrno>
#include <clocale>
#include <langinfo.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>

namespace pc {

namespace {

// What the signal handlers need; set while a terminal front end is active.
volatile std::sig_atomic_t pending_signal = 0;
// Raised by on_resize and lowered by check_size. The handler only sets it, because curses calls
// are not allowed inside a signal handler.
volatile std::sig_atomic_t resized = 0;
// The front end's own fd_, lent to on_signal. It is -1 while no screen is active, and on_signal
// then never touches a terminal.
int signal_fd = -1;
termios signal_saved{};
// Built by start ahead of time, because a handler may neither look up capabilities nor allocate.
// Anything past 127 bytes is cut off.
char reset_sequence[128] = "";

// Asks for button presses and releases (1000), movement with a button held (1002) and positions as
// decimal numbers (1006), which have no upper limit on the column. kMouseOff undoes them in
// reverse order.
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";

// The first signal is only noted, and pump turns it into an exception so that the program unwinds
// normally. pending_signal stays set until pump runs, which is how a second signal is told from a
// first.
extern "C" void on_signal(int sig)
{
    if (pending_signal != 0 && signal_fd >= 0) {
        // Second signal: the program did not reach a polling point; put
        // the terminal back now and leave.
        ::tcsetattr(signal_fd, TCSANOW, &signal_saved);
        ssize_t ignored = ::write(signal_fd, reset_sequence, std::strlen(reset_sequence));
        (void)ignored;
        // With the default action back in place, raising the signal again ends the process by that
        // signal, so the parent process sees the true cause.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    pending_signal = sig;
}

extern "C" void on_resize(int) { resized = 1; }

// PC colour numbers (blue = 1, red = 4) to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// What a terminal without UTF-8 shows for a byte: ASCII as it is, frame
// pieces as "+", "-" and "|", shades and blocks as "#", the rest as "?".
char ascii_stand_in(std::uint8_t b)
{
    if (b >= 32 && b < 127)
        return static_cast<char>(b);
    if (b == 0 || b == 255)
        return ' ';
    if (b == 179 || b == 186)
        return '|';
    if (b == 196 || b == 205)
        return '-';
    if (b >= 176 && b <= 178)
        return '#';
    // This range also holds 179, 186, 196 and 205, so the straight lines must be tested before it;
    // 201, a corner, falls through to here and gives "+".
    if (b >= 179 && b <= 218)
        return '+';
    if (b >= 219 && b <= 223)
        return '#';
    return '?';
}

// A string capability of the terminal, null when it has none.
const char* terminal_string(const char* cap)
{
    // tigetstr gives null for a capability the terminal lacks and (char*)-1 for a name that is no
    // string capability; both become null here.
    char* s = tigetstr(const_cast<char*>(cap));
    return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

// Leaves `rows` and `columns` untouched on failure. A terminal that does not know its size reports
// zero rows, which counts as failure too.
bool terminal_size(int fd, int& rows, int& columns)
{
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0)
        return false;
    rows = ws.ws_row;
    columns = ws.ws_col;
    return true;
}

} // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::start(const Config& config, std::string& error)
{
    // The controlling terminal is opened by name, so redirected standard input or output does not
    // matter. O_CLOEXEC keeps the descriptor out of programs started later.
    int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("no terminal to run in (") + std::strerror(errno) +
                "); set INSTALLER_SCRIPT to run from a key script";
        return nullptr;
    }
    const char* term = std::getenv("TERM");
    if (!term || !*term || std::strcmp(term, "dumb") == 0) {
        ::close(fd);
        error = "the terminal type (TERM) is not set or cannot draw a screen";
        return nullptr;
    }
    int rows = 0, columns = 0;
    if (!terminal_size(fd, rows, columns) || rows < kScreenRows || columns < kScreenColumns) {
        ::close(fd);
        error = "the terminal is " + std::to_string(columns) + "x" + std::to_string(rows) +
                "; it must be at least 80x25";
        return nullptr;
    }
    // Glyphs go out as UTF-8. With no locale chosen at all (the common
    // case under CI and plain shells) take the C library's UTF-8 locale;
    // a locale that is chosen but not UTF-8 gets ASCII stand-ins.
    std::setlocale(LC_CTYPE, "");
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    // Only the presence of the variables counts, so one that is set but empty is still a chosen
    // locale. The locale has to be settled before newterm, since ncursesw encodes wide characters
    // by it.
    if (!utf8 && !std::getenv("LC_ALL") && !std::getenv("LC_CTYPE") && !std::getenv("LANG"))
        utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::unique_ptr<TerminalFrontEnd> t(new TerminalFrontEnd());
    t->utf8_ = utf8;
    t->fd_ = fd;
    t->esc_delay_ms_ = config.esc_delay_ms;
    ::tcgetattr(fd, &t->saved_);
    if (t->saved_.c_cc[VERASE] == 0x08)
        t->erase_ = 0x08;
    // Each stream gets a duplicate descriptor, because fclose closes what it holds and finish
    // still needs fd_ afterwards to restore the terminal settings.
    t->in_ = ::fdopen(::dup(fd), "r");
    t->out_ = ::fdopen(::dup(fd), "w");
    // newterm reports an unknown terminal type by giving null, where initscr would end the
    // process.
    SCREEN* screen = t->in_ && t->out_ ? newterm(nullptr, t->out_, t->in_) : nullptr;
    if (!screen) {
        error = std::string("the terminal type \"") + term + "\" is not known";
        t->finish();
        return nullptr;
    }
    t->screen_ = screen;
    t->active_ = true;
    set_term(screen);
    // Raw mode delivers Ctrl-C, Ctrl-Z and the like as plain bytes for the PC's keyboard instead
    // of signals; nonl keeps Enter a carriage return.
    raw();
    noecho();
    nonl();
    curs_set(0);
    if (has_colors()) {
        start_color();
        // Pair 0 is reserved by curses, so 16 x 16 combinations need 257 pairs. Attribute 1Eh
        // (background 1, foreground 14) becomes pair 1 * 16 + 14 + 1 = 31, with curses colours 3 +
        // 8 = 11 on 4.
        if (COLORS >= 16 && COLOR_PAIRS >= 257) {
            t->colour_mode_ = 2;
            for (int bg = 0; bg < 16; ++bg)
                for (int fg = 0; fg < 16; ++fg)
                    init_pair(static_cast<short>(bg * 16 + fg + 1),
                                static_cast<short>(kCursesColour[fg & 7] + (fg & 8)),
                                static_cast<short>(kCursesColour[bg & 7] + (bg & 8)));
        } else if (COLOR_PAIRS >= 65) {
            // Eight colours each way: the background's bright bit is lost, and draw shows a bright
            // foreground as bold.
            t->colour_mode_ = 1;
            for (int bg = 0; bg < 8; ++bg)
                for (int fg = 0; fg < 8; ++fg)
                    init_pair(static_cast<short>(bg * 8 + fg + 1), kCursesColour[fg], kCursesColour[bg]);
        }
    }
    erase();
    refresh();

    // What a second signal writes to put the terminal back by itself.
    std::string reset = kMouseOff;
    // Must be looked up before cursor_style_reset is called below, which gives an empty string
    // without it.
    t->set_cursor_style_ = terminal_string("Ss");
    for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
        if (const char* s = terminal_string(cap))
            reset += s;
    }
    reset += t->cursor_style_reset();
    std::snprintf(reset_sequence, sizeof reset_sequence, "%s", reset.c_str());
    // The handlers' data is complete before the handlers go in. They are installed after newterm
    // so that they replace the ones curses sets for itself, the one for SIGWINCH included.
    signal_fd = fd;
    signal_saved = t->saved_;
    pending_signal = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        std::signal(sig, on_signal);
    std::signal(SIGWINCH, on_resize);
    return t;
}

TerminalFrontEnd::~TerminalFrontEnd() { finish(); }

// Mouse reports are asked for only when the PC has a mouse; otherwise the terminal keeps its own
// text selection. mouse_reports_ tells finish to switch them off.
void TerminalFrontEnd::attach(Pc& pc)
{
    if (pc.mouse().present() && out_) {
        std::fputs(kMouseOn, out_);
        std::fflush(out_);
        mouse_reports_ = true;
    }
}

// May be called more than once, and after a start that failed halfway: each part is guarded by
// state that it clears. Escape sequences go out while out_ is open, then curses ends, then the
// streams close, and the saved settings are restored last through fd_.
void TerminalFrontEnd::finish()
{
    if (active_) {
        if (mouse_reports_) {
            std::fputs(kMouseOff, out_);
            std::fflush(out_);
        }
        curs_set(1);
        if (cursor_style_ != 0) {
            std::fputs(cursor_style_reset().c_str(), out_);
            std::fflush(out_);
            cursor_style_ = 0;
        }
        endwin();
        delscreen(static_cast<SCREEN*>(screen_));
        screen_ = nullptr;
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH})
            std::signal(sig, SIG_DFL);
        // Cleared after the default actions are back and before fd_ is closed, so on_signal cannot
        // write to a closed descriptor.
        signal_fd = -1;
        active_ = false;
    }
    if (in_)
        std::fclose(in_);
    if (out_)
        std::fclose(out_);
    in_ = out_ = nullptr;
    if (fd_ >= 0) {
        ::tcsetattr(fd_, TCSANOW, &saved_);
        ::close(fd_);
        fd_ = -1;
    }
}

void TerminalFrontEnd::beep()
{
    if (active_)
        ::beep();
}

// Waits up to `timeout_ms` for the first bytes only, then takes whatever else is ready without
// waiting. A signal interrupts poll and ends the loop, so pump gets to see it on its next call.
void TerminalFrontEnd::read_input(int timeout_ms)
{
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) > 0) {
        char buf[256];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        // At end of file poll keeps reporting the descriptor as ready, so without this the loop
        // would spin.
        if (n <= 0)
            break;
        input_.append(buf, static_cast<std::size_t>(n));
        timeout_ms = 0;
    }
}

void TerminalFrontEnd::handle(Pc& pc, const TerminalEvent& e)
{
    switch (e.kind) {
    case TerminalEvent::Kind::key: {
        // While the chooser is open, keys go to it and the PC sees none of them; lock and mouse
        // events still reach the PC.
        if (chooser_ != Chooser::closed) {
            chooser_key(pc, e.key.code);
            return;
        }
        KeyPress k = apply_caps_lock(e.key, pc.keyboard().flags());
        if (!pc.keyboard().press(k.code, k.held))
            beep();
        return;
    }
    case TerminalEvent::Kind::lock:
        pc.keyboard().toggle(e.lock);
        return;
    case TerminalEvent::Kind::swap_disk:
        chooser_ = Chooser::drive;
        chooser_digits_.clear();
        return;
    case TerminalEvent::Kind::mouse_press:
    case TerminalEvent::Kind::mouse_release:
    case TerminalEvent::Kind::mouse_move:
        // The pointer moves first, so that a press or release counts at the cell it happened on.
        pc.mouse().move_to_cell(e.row, e.column);
        if (e.kind == TerminalEvent::Kind::mouse_press)
            pc.mouse().press(e.button);
        else if (e.kind == TerminalEvent::Kind::mouse_release)
            pc.mouse().release(e.button);
        return;
    case TerminalEvent::Kind::none:
        return;
    }
}

void TerminalFrontEnd::show_status(std::string text)
{
    status_ = std::move(text);
    status_until_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
}

void TerminalFrontEnd::chooser_key(Pc& pc, std::uint16_t code)
{
    // The low byte of a key code is its character. Keys without one, such as the arrows, match
    // nothing below and beep.
    auto ch = static_cast<char>(code & 0xFF);
    if (ch == '\x1b') {
        chooser_ = Chooser::closed;
        show_status(" Disk change cancelled ");
        return;
    }
    if (chooser_ == Chooser::drive) {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (letter != 'A' && letter != 'B') {
            beep();
            return;
        }
        // Letting only an existing diskette drive through is what allows the disk step and
        // chooser_prompt to use find's result without a null test.
        const Drive* d = pc.drives().find(letter);
        if (!d || !d->diskette) {
            chooser_ = Chooser::closed;
            show_status(std::string(" There is no diskette drive ") + letter + ": ");
            return;
        }
        chooser_drive_ = letter;
        chooser_ = Chooser::disk;
        return;
    }
    // A number is taken as soon as no further digit could extend it, or
    // with Enter.
    int count = static_cast<int>(pc.drives().find(chooser_drive_)->disks.size());
    bool take = ch == '\r' && !chooser_digits_.empty();
    if (ch >= '0' && ch <= '9') {
        chooser_digits_.push_back(ch);
        // The number on hand never exceeds `count`, as a digit that would make it so is taken
        // back; this also keeps stoi in range.
        int n = std::stoi(chooser_digits_);
        if (n > count) {
            chooser_digits_.pop_back();
            beep();
            return;
        }
        // With 12 disks, "2" is taken at once (20 > 12), while "1" waits for another digit or
        // Enter (10 is not above 12). "0" is always taken at once.
        take = n == 0 || n * 10 > count;
    } else if (ch == '\b' && !chooser_digits_.empty()) {
        chooser_digits_.pop_back();
    } else if (!take) {
        beep();
    }
    if (!take)
        return;
    chooser_ = Chooser::closed;
    show_status(" Drive " + pc.insert_disk(chooser_drive_, std::stoi(chooser_digits_)).value_or("?") + " ");
}

std::string TerminalFrontEnd::chooser_prompt(Pc& pc) const
{
    if (chooser_ == Chooser::drive)
        return " Disk change: which drive, A or B? (Esc cancels) ";
    int count = static_cast<int>(pc.drives().find(chooser_drive_)->disks.size());
    std::string range = count == 0 ? "" : count == 1 ? "1, " : "1 to " + std::to_string(count) + ", ";
    return std::string(" Disk for drive ") + chooser_drive_ + ": " + range + "0 for none (Esc cancels): " +
           chooser_digits_;
}

void TerminalFrontEnd::check_size()
{
    // Cleared before the size is read, so a resize that arrives meanwhile raises it again and is
    // handled by the next pump.
    resized = 0;
    int rows = 0, columns = 0;
    if (!terminal_size(fd_, rows, columns))
        return;
    // resize_term, unlike resizeterm, puts no KEY_RESIZE into curses' input queue, which is not
    // read here.
    resize_term(rows, columns);
    too_small_ = rows < kScreenRows || columns < kScreenColumns;
    erase();
    if (too_small_) {
        mvaddstr(0, 0, "The terminal is too small: make it at least 80x25.");
        refresh();
    }
    // The erase above emptied the screen, so shown_ no longer tells what is on it.
    full_redraw_ = true;
}

void TerminalFrontEnd::pump(Pc& pc, PollReason why)
{
    if (!active_)
        return;
    if (pending_signal != 0) {
        ProgramExit end;
        end.kind = ProgramExit::Kind::interrupted;
        // The shell's convention for a death by signal: SIGINT (2) gives 130.
        end.code = 128 + pending_signal;
        end.message = std::string("ended by signal ") + std::to_string(pending_signal);
        pending_signal = 0;
        throw end;
    }
    if (resized)
        check_size();
    // The short waits let a PC program that polls for a key in a loop rest instead of using up a
    // host processor; for other reasons the PC is not held up.
    read_input(why == PollReason::key_blocking ? 10 : why == PollReason::key_empty ? 1 : 0);
    auto now = std::chrono::steady_clock::now();
    while (!input_.empty()) {
        // A lone Esc byte looks like the start of a longer sequence. esc_since_ notes when the
        // input first stopped incomplete, and once the delay has passed the decoder is told that
        // nothing more is coming.
        bool waited = esc_since_ && now - *esc_since_ >= std::chrono::milliseconds(esc_delay_ms_);
        Decoded d = decode_terminal(input_, waited, erase_);
        if (d.incomplete) {
            if (!esc_since_)
                esc_since_ = now;
            break;
        }
        esc_since_.reset();
        // At least one byte is dropped each time, or undecodable input would keep this loop going
        // for ever.
        if (d.used == 0)
            d.used = 1;
        input_.erase(0, d.used);
        handle(pc, d.event);
    }
    // At most about 60 drawings a second, except when the PC waits for a key: then the screen is
    // brought up to date on every call.
    if (now - last_draw_ >= std::chrono::milliseconds(16) || why == PollReason::key_blocking) {
        draw(pc);
        last_draw_ = now;
    }
}

void TerminalFrontEnd::draw(Pc& pc)
{
    if (too_small_)
        return;
    Video& v = pc.video();
    Memory& m = pc.memory();
    bool mono = v.mode() == 7;
    auto now = std::chrono::steady_clock::now();
    bool choosing = chooser_ != Chooser::closed;
    bool status_on = choosing || (!status_.empty() && now < status_until_);
    if (!status_.empty() && !status_on) {
        status_.clear();
        // The message may have covered the PC's bottom row, so everything is painted again.
        full_redraw_ = true;
    }
    // Mouse cells count from 1, screen cells from 0: row 2, column 5 gives 1 * 80 + 4 = 84. -1
    // matches no cell.
    int pointer = pc.mouse().present() && pc.mouse().visible()
                      ? (pc.mouse().row() - 1) * kScreenColumns + pc.mouse().column() - 1
                      : -1;
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
        std::uint16_t word = m.word(v.cell(i / kScreenColumns, i % kScreenColumns));
        bool is_pointer = i == pointer;
        // shown_ holds the PC's word without the pointer's inversion, so a comparison cannot
        // notice the pointer coming or going. Its present and previous cells are therefore painted
        // every time.
        if (!full_redraw_ && shown_[static_cast<std::size_t>(i)] == word && !is_pointer && i != pointer_cell_)
            continue;
        shown_[static_cast<std::size_t>(i)] = word;
        auto ch = static_cast<std::uint8_t>(word & 0xFF);
        auto a = static_cast<std::uint8_t>(word >> 8);
        // Flips the three colour bits of foreground and background and leaves bits 3 and 7 alone:
        // 07h becomes 70h.
        if (is_pointer)
            a = static_cast<std::uint8_t>(a ^ 0x77);
        attr_t attrs = A_NORMAL;
        short pair = 0;
        int fg = a & 15, bg = (a >> 4) & 15;
        if (mono) {
            if ((a & 0x77) == 0x70)
                attrs |= A_REVERSE;
            else if ((a & 0x07) == 0x01)
                attrs |= A_UNDERLINE;
            if (a & 0x08)
                attrs |= A_BOLD;
            // Black on black hides the character on a monochrome screen, whatever the intensity
            // and blink bits say, so a blank is drawn.
            if ((a & 0x77) == 0)
                ch = ' ';
        } else if (colour_mode_ == 2) {
            pair = static_cast<short>(bg * 16 + fg + 1);
        } else {
            // Attribute 1Eh gives 1 * 8 + 6 = 14, so pair 15 with bold. Without colours the pair
            // is 0 and only bold is left.
            int index = (bg & 7) * 8 + (fg & 7);
            pair = static_cast<short>(colour_mode_ == 1 ? index + 1 : 0);
            if (fg & 8)
                attrs |= A_BOLD;
        }
        wchar_t text[2] = {static_cast<wchar_t>(utf8_ ? support::cp437_glyph(ch) : ascii_stand_in(ch)), 0};
        cchar_t cell;
        setcchar(&cell, text, attrs, pair, nullptr);
        mvadd_wch(i / kScreenColumns, i % kScreenColumns, &cell);
    }
    pointer_cell_ = pointer;
    full_redraw_ = false;
    if (status_on) {
        // A terminal with more than 25 rows shows the message below the PC's screen; otherwise it
        // covers the PC's last row, whose shown_ cells are then overwritten below to get them
        // repainted.
        int row = LINES > kScreenRows ? kScreenRows : kScreenRows - 1;
        if (row == kScreenRows) {
            move(row, 0);
            clrtoeol();
        }
        // Padded to the full width: on the screen's own bottom row nothing
        // of the row beneath may show beside the prompt.
        std::string line = choosing ? chooser_prompt(pc) : status_;
        if (line.size() < static_cast<std::size_t>(kScreenColumns))
            line.resize(static_cast<std::size_t>(kScreenColumns), ' ');
        attron(A_REVERSE);
        mvaddstr(row, 0, line.c_str());
        attroff(A_REVERSE);
        if (row == kScreenRows - 1)
            std::fill(shown_.begin() + (kScreenRows - 1) * kScreenColumns, shown_.end(), 0xFFFF);
    } else if (LINES > kScreenRows) {
        move(kScreenRows, 0);
        clrtoeol();
    }
    CursorShape shape = v.cursor_shape();
    bool cursor_on = shape != CursorShape::hidden && v.cursor_row() < kScreenRows &&
                     v.cursor_column() < kScreenColumns;
    if (cursor_on) {
        if (curs_set(1) == 0)
            cursor_style_ = -1; // showing the cursor may have reset its style
        // Done after all drawing, which moves the curses cursor too; refresh leaves the terminal's
        // cursor where this puts it.
        move(v.cursor_row(), v.cursor_column());
    } else {
        curs_set(0);
    }
    refresh();
    // Curses knows nothing of cursor styles, so the sequence is written past it, after refresh has
    // sent its own output. A cursor_style_ of -1 equals no style and forces it out again.
    if (cursor_on && set_cursor_style_ && cursor_style(shape) != cursor_style_) {
        cursor_style_ = cursor_style(shape);
        std::fputs(tiparm(set_cursor_style_, cursor_style_), out_);
        std::fflush(out_);
    }
}

std::string TerminalFrontEnd::cursor_style_reset() const
{
    if (!set_cursor_style_)
        return "";
    if (const char* reset = terminal_string("Se"))
        return reset;
    return tiparm(set_cursor_style_, 0);
}

// Numbers of the terminal's cursor style sequence: 1 is a blinking block, 3 a blinking underline,
// 5 a blinking bar. draw does not send the 0 of a hidden cursor.
int cursor_style(CursorShape shape)
{
    switch (shape) {
    case CursorShape::underline: return 3;
    case CursorShape::half_block: return 5;
    case CursorShape::full_block: return 1;
    case CursorShape::hidden: break;
    }
    return 0;
}

} // namespace pc
