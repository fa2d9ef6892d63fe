// Drawing the PC's screen into the terminal: the cells in colour or as
// renditions, the row under the screen (the disk chooser, a short status,
// or the diskette hint), the title, and the cursor.
#include "pc/frontend/terminal.h"

#include "support/cp437.h"
#include "pc/frontend/terminal_texts.h"
#include "pc/machine/machine.h"
#include "pc/bios/mouse.h"
#include "pc/bios/video.h"

#include <algorithm>

#include <curses.h>

namespace pc {

namespace {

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
    if (b >= 179 && b <= 218)
        return '+';
    if (b >= 219 && b <= 223)
        return '#';
    return '?';
}

attr_t curses_attributes(unsigned r)
{
    attr_t a = A_NORMAL;
    if (r & rendition::kReverse)
        a |= A_REVERSE;
    if (r & rendition::kBold)
        a |= A_BOLD;
    if (r & rendition::kUnderline)
        a |= A_UNDERLINE;
    if (r & rendition::kDim)
        a |= A_DIM;
    return a;
}

} // namespace

void TerminalFrontEnd::draw_cell(int i, std::uint16_t word, bool mono, bool is_pointer)
{
    auto ch = static_cast<std::uint8_t>(word & 0xFF);
    auto a = static_cast<std::uint8_t>(word >> 8);
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (mono || colour_mode_ == 0) {
        unsigned r = attribute_renditions(a, mono, renditions_);
        // The mouse pointer turns its cell round.
        if (is_pointer)
            r = (r ^ rendition::kReverse) & ~rendition::kBlank;
        if (r & rendition::kBlank)
            ch = ' ';
        attrs = curses_attributes(r);
    } else {
        if (is_pointer)
            a = static_cast<std::uint8_t>(a ^ 0x77);
        int fg = a & 15, bg = (a >> 4) & 15;
        if (colour_mode_ == 2) {
            pair = static_cast<short>(bg * 16 + fg + 1);
        } else {
            pair = static_cast<short>((bg & 7) * 8 + (fg & 7));
            if (pair == 0) {
                // Black on black has no pair of its own: a blank in white
                // on black, and dark grey as dim white.
                pair = 7;
                if (fg & 8)
                    attrs |= renditions_.dim ? A_DIM : A_NORMAL;
                else
                    ch = ' ';
            } else if (fg & 8) {
                attrs |= A_BOLD;
            }
        }
    }
    wchar_t text[2] = {static_cast<wchar_t>(utf8_ ? support::cp437_glyph(ch) : ascii_stand_in(ch)), 0};
    cchar_t cell;
    setcchar(&cell, text, attrs, pair, nullptr);
    mvadd_wch(i / kScreenColumns, i % kScreenColumns, &cell);
}

void TerminalFrontEnd::draw(Pc& pc)
{
    show_title(pc);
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
        full_redraw_ = true;
    }
    int pointer = pc.mouse().present() && pc.mouse().visible()
                      ? (pc.mouse().row() - 1) * kScreenColumns + pc.mouse().column() - 1
                      : -1;
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
        std::uint16_t word = m.word(v.cell(i / kScreenColumns, i % kScreenColumns));
        bool is_pointer = i == pointer;
        if (!full_redraw_ && shown_[static_cast<std::size_t>(i)] == word && !is_pointer && i != pointer_cell_)
            continue;
        shown_[static_cast<std::size_t>(i)] = word;
        draw_cell(i, word, mono, is_pointer);
    }
    pointer_cell_ = pointer;
    full_redraw_ = false;
    draw_bottom_row(pc, status_on);
    show_cursor(pc);
}

void TerminalFrontEnd::draw_bottom_row(Pc& pc, bool status_on)
{
    const bool below = LINES > kScreenRows;
    if (!status_on && below) {
        // The row under the screen says what is in the diskette drives.
        move(kScreenRows, 0);
        clrtoeol();
        std::string hint = diskette_hint(pc.drives());
        if (!hint.empty())
            mvaddnstr(kScreenRows, 1, hint.c_str(), std::max(COLS - 1, 0));
    }
    if (!status_on)
        return;
    int row = below ? kScreenRows : kScreenRows - 1;
    if (below) {
        move(row, 0);
        clrtoeol();
    }
    // Padded to the full width: on the screen's own bottom row nothing
    // of the row beneath may show beside the prompt.
    std::string line = chooser_ != Chooser::closed ? chooser_prompt(pc) : status_;
    if (line.size() < static_cast<std::size_t>(kScreenColumns))
        line.resize(static_cast<std::size_t>(kScreenColumns), ' ');
    attron(A_REVERSE);
    mvaddstr(row, 0, line.c_str());
    attroff(A_REVERSE);
    if (!below)
        std::fill(shown_.begin() + (kScreenRows - 1) * kScreenColumns, shown_.end(), 0xFFFF);
}

void TerminalFrontEnd::show_cursor(Pc& pc)
{
    Video& v = pc.video();
    CursorShape shape = v.cursor_shape();
    bool cursor_on = shape != CursorShape::hidden && v.cursor_row() < kScreenRows &&
                     v.cursor_column() < kScreenColumns;
    if (cursor_on) {
        if (curs_set(1) == 0)
            cursor_style_ = -1; // showing the cursor may have reset its style
        move(v.cursor_row(), v.cursor_column());
    } else {
        curs_set(0);
    }
    refresh();
    if (cursor_on && set_cursor_style_ && cursor_style(shape) != cursor_style_) {
        cursor_style_ = cursor_style(shape);
        std::fputs(tiparm(set_cursor_style_, cursor_style_), out_);
        std::fflush(out_);
    }
}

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
