// Setting the terminal up and restoring it, its size and title, terminal
// input, and the disk chooser.
#include "pc/frontend/terminal.h"

#include "pc/frontend/end_signals.h"
#include "pc/frontend/keys.h"
#include "pc/frontend/terminal_texts.h"
#include "pc/machine/errors.h"
#include "pc/machine/machine.h"
#include "pc/bios/keyboard.h"
#include "pc/bios/mouse.h"
#include "pc/bios/video.h"
#include "support/write_all.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <langinfo.h>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <curses.h>

namespace pc {

namespace {

// Set by the handler of SIGWINCH while a terminal front end is active.
volatile std::sig_atomic_t resized = 0;

constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
// xterm's title stack: keep the terminal's own title, and put it back.
constexpr const char* kPushTitle = "\x1b[22;0t";
constexpr const char* kPopTitle = "\x1b[23;0t";
// How long a terminal asked to grow is given to do so.
constexpr std::chrono::milliseconds kGrowWait{500};

extern "C" void on_resize(int) { resized = 1; }

// PC colour numbers (blue = 1, red = 4) to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                                    COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A string capability of the terminal, null when it has none.
const char* terminal_string(const char* cap)
{
    char* s = tigetstr(const_cast<char*>(cap));
    return s && s != reinterpret_cast<char*>(-1) ? s : nullptr;
}

bool terminal_flag(const char* cap)
{
    return tigetflag(const_cast<char*>(cap)) > 0;
}

bool terminal_size(int fd, int& rows, int& columns)
{
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0)
        return false;
    rows = ws.ws_row;
    columns = ws.ws_col;
    return true;
}

bool fits(int rows, int columns) { return rows >= kScreenRows && columns >= kScreenColumns; }

} // namespace

std::unique_ptr<TerminalFrontEnd> TerminalFrontEnd::start(const std::string& name, const Config& config,
                                                           std::string& error)
{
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
    // Glyphs go out as UTF-8. With no locale chosen at all (the common
    // case under CI and plain shells) take the C library's UTF-8 locale;
    // a locale that is chosen but not UTF-8 gets ASCII stand-ins.
    std::setlocale(LC_CTYPE, "");
    bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    if (!utf8 && !std::getenv("LC_ALL") && !std::getenv("LC_CTYPE") && !std::getenv("LANG"))
        utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    std::unique_ptr<TerminalFrontEnd> t(new TerminalFrontEnd());
    t->utf8_ = utf8;
    t->program_ = name;
    t->fd_ = fd;
    t->esc_delay_ms_ = config.esc_delay_ms;
    ::tcgetattr(fd, &t->saved_);
    if (t->saved_.c_cc[VERASE] == 0x08)
        t->erase_ = 0x08;
    t->in_ = ::fdopen(::dup(fd), "r");
    t->out_ = ::fdopen(::dup(fd), "w");
    SCREEN* screen = t->in_ && t->out_ ? newterm(nullptr, t->out_, t->in_) : nullptr;
    if (!screen) {
        error = std::string("the terminal type \"") + term + "\" is not known";
        t->finish();
        return nullptr;
    }
    t->screen_ = screen;
    t->active_ = true;
    set_term(screen);
    raw();
    noecho();
    nonl();
    curs_set(0);
    t->set_up_colours();
    erase();
    refresh();

    // The title goes to the description's status line where it has one,
    // else through xterm's title sequence where it understands that; an
    // xterm-like terminal keeps its own title on its stack meanwhile.
    const char* to_status = terminal_string("tsl");
    if (terminal_flag("hs") && to_status && terminal_string("fsl"))
        t->title_way_ = TitleWay::status_line;
    else if (terminal_flag("XT"))
        t->title_way_ = TitleWay::xterm;
    t->title_stack_ = terminal_flag("XT") ||
                      (t->title_way_ == TitleWay::status_line && std::string_view(to_status).starts_with("\x1b]"));
    if (t->title_stack_)
        support::write_all(fd, kPushTitle);

    // What a second signal writes to put the terminal back by itself.
    std::string reset = kMouseOff;
    t->set_cursor_style_ = terminal_string("Ss");
    for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
        if (const char* s = terminal_string(cap))
            reset += s;
    }
    reset += t->cursor_style_reset();
    if (t->title_stack_)
        reset += kPopTitle;
    catch_end_signals(fd, &t->saved_, reset.c_str());
    std::signal(SIGWINCH, on_resize);
    t->ask_to_grow();
    t->check_size();
    return t;
}

void TerminalFrontEnd::set_up_colours()
{
    // Colours unless the terminal has fewer than 8 or the user asks for
    // none (NO_COLOR set and not empty); then the renditions.
    const char* no_colour = std::getenv("NO_COLOR");
    renditions_ = RenditionSet{terminal_string("rev") != nullptr, terminal_string("bold") != nullptr,
                               terminal_string("smul") != nullptr, terminal_string("dim") != nullptr};
    if (!has_colors() || (no_colour && *no_colour) || start_color() == ERR || COLORS < 8)
        return;
    if (COLORS >= 16 && COLOR_PAIRS >= 257) {
        colour_mode_ = 2;
        for (int bg = 0; bg < 16; ++bg)
            for (int fg = 0; fg < 16; ++fg)
                init_pair(static_cast<short>(bg * 16 + fg + 1), static_cast<short>(kCursesColour[fg & 7] + (fg & 8)),
                          static_cast<short>(kCursesColour[bg & 7] + (bg & 8)));
    } else if (COLOR_PAIRS >= 64) {
        // Pair n is background n / 8 and foreground n % 8; black on black
        // (pair 0 is the terminal's own colours) is drawn as a blank in
        // pair 7, white on black.
        colour_mode_ = 1;
        for (int bg = 0; bg < 8; ++bg)
            for (int fg = 0; fg < 8; ++fg)
                if (bg * 8 + fg != 0)
                    init_pair(static_cast<short>(bg * 8 + fg), kCursesColour[fg], kCursesColour[bg]);
    }
}

void TerminalFrontEnd::ask_to_grow()
{
    if (!terminal_size(fd_, first_rows_, first_columns_) || fits(first_rows_, first_columns_))
        return;
    asked_rows_ = std::max(first_rows_, kScreenRows);
    asked_columns_ = std::max(first_columns_, kScreenColumns);
    support::write_all(fd_, resize_request(asked_rows_, asked_columns_));
    auto until = std::chrono::steady_clock::now() + kGrowWait;
    int rows = 0, columns = 0;
    while (std::chrono::steady_clock::now() < until) {
        ::poll(nullptr, 0, 20);
        if (terminal_size(fd_, rows, columns) && fits(rows, columns)) {
            grew_ = true;
            return;
        }
    }
}

void TerminalFrontEnd::show_title(Pc& pc)
{
    if (title_way_ == TitleWay::none)
        return;
    std::string title = terminal_title(program_, pc.drives());
    if (title == title_)
        return;
    title_ = title;
    if (title_way_ == TitleWay::status_line)
        std::fputs((std::string(tiparm(terminal_string("tsl"), 0)) + title + terminal_string("fsl")).c_str(), out_);
    else
        std::fputs(("\x1b]2;" + title + "\a").c_str(), out_);
    std::fflush(out_);
}

TerminalFrontEnd::~TerminalFrontEnd() { finish(); }

void TerminalFrontEnd::attach(Pc& pc)
{
    if (pc.mouse().present() && out_) {
        std::fputs(kMouseOn, out_);
        std::fflush(out_);
        mouse_reports_ = true;
    }
}

void TerminalFrontEnd::finish()
{
    if (active_) {
        if (mouse_reports_) {
            std::fputs(kMouseOff, out_);
            std::fflush(out_);
        }
        // The terminal's own title back, or the status line put away.
        if (title_stack_)
            std::fputs(kPopTitle, out_);
        else if (const char* away = terminal_string("dsl"); away && title_way_ == TitleWay::status_line)
            std::fputs(away, out_);
        // A terminal that grew on request gets its size back, unless it
        // has been resized since.
        int rows = 0, columns = 0;
        if (grew_ && terminal_size(fd_, rows, columns) && rows == asked_rows_ && columns == asked_columns_)
            std::fputs(resize_request(first_rows_, first_columns_).c_str(), out_);
        std::fflush(out_);
        curs_set(1);
        if (cursor_style_ != 0) {
            std::fputs(cursor_style_reset().c_str(), out_);
            std::fflush(out_);
            cursor_style_ = 0;
        }
        endwin();
        delscreen(static_cast<SCREEN*>(screen_));
        screen_ = nullptr;
        release_end_signals();
        std::signal(SIGWINCH, SIG_DFL);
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

void TerminalFrontEnd::read_input(int timeout_ms)
{
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, timeout_ms) > 0) {
        char buf[256];
        ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0)
            break;
        input_.append(buf, static_cast<std::size_t>(n));
        timeout_ms = 0;
    }
}

void TerminalFrontEnd::key(Pc& pc, KeyPress k)
{
    if (too_small_) {
        // Nothing can be seen: no key goes to the program, and Ctrl-C
        // ends it, as the notice says.
        if ((k.code & 0xFF) == 0x03)
            std::raise(SIGINT);
        else
            beep();
        return;
    }
    if (chooser_ != Chooser::closed) {
        chooser_key(pc, k.code);
        return;
    }
    // The keyboard interrupt sees the key as it comes; it then waits on
    // the host until the type-ahead buffer has room for it.
    k = apply_caps_lock(k, pc.keyboard().flags());
    if (pc.keyboard().arrive(k.code, k.held) && !pc.keyboard().hold(k.code, k.held))
        beep();
}

void TerminalFrontEnd::handle(Pc& pc, const TerminalEvent& e)
{
    if (too_small_ && e.kind != TerminalEvent::Kind::key && e.kind != TerminalEvent::Kind::none)
        return;
    switch (e.kind) {
    case TerminalEvent::Kind::key:
        key(pc, e.key);
        return;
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
        int n = std::stoi(chooser_digits_);
        if (n > count) {
            chooser_digits_.pop_back();
            beep();
            return;
        }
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
    resized = 0;
    if (!terminal_size(fd_, rows_, columns_))
        return;
    resize_term(rows_, columns_);
    too_small_ = !fits(rows_, columns_);
    erase();
    if (too_small_) {
        auto lines = too_small_notice(columns_, rows_, std::getenv("TMUX") != nullptr);
        for (std::size_t i = 0; i < lines.size(); ++i)
            mvaddnstr(static_cast<int>(i), 0, lines[i].c_str(), columns_);
        refresh();
    }
    full_redraw_ = true;
}

void TerminalFrontEnd::pump(Pc& pc, PollReason why)
{
    if (!active_)
        return;
    throw_if_end_signal();
    if (resized)
        check_size();
    read_input(why == PollReason::key_blocking ? 10 : why == PollReason::key_empty ? 1 : 0);
    auto now = std::chrono::steady_clock::now();
    while (!input_.empty()) {
        bool waited = esc_since_ && now - *esc_since_ >= std::chrono::milliseconds(esc_delay_ms_);
        Decoded d = decode_terminal(input_, waited, erase_);
        if (d.incomplete) {
            if (!esc_since_)
                esc_since_ = now;
            break;
        }
        esc_since_.reset();
        if (d.used == 0)
            d.used = 1;
        input_.erase(0, d.used);
        handle(pc, d.event);
    }
    if (now - last_draw_ >= std::chrono::milliseconds(16) || why == PollReason::key_blocking) {
        draw(pc);
        last_draw_ = now;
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

} // namespace pc
