// Video buffer, cursor and interrupt 10h.
#include "pc/bios/video.h"

#include "pc/dos/dos.h"
#include "pc/machine/machine.h"

#include <algorithm>

namespace pc {

// Keeps the text screen entirely in emulated memory: mode, cursor position and cursor shape live
// in the BIOS data area, and the characters in the buffer segment() picks from the mode. Programs
// that write there directly and programs that call int10 therefore share one state. The
// constructor allocates the shadow buffer through DOS, so DOS must already exist; it then sets the
// first mode and installs int10, which decodes AH and calls the other methods. Shadow cells reach
// the screen through refresh_from_shadow on request, or through show_shadow by comparison.
Video::Video(Pc& pc) : pc_(pc)
{
    Display d = pc_.config().display;
    mono_ = d == Display::mono || d == Display::ega_mono;
    ega_ = d == Display::colour || d == Display::ega_mono;
    if (pc_.config().multitasker != MultitaskerKind::none) {
        // The size is in paragraphs of 16 bytes: 25 * 80 * 2 / 16 = 250. If the allocation fails,
        // shadow_ stays null and both shadow routines return at once.
        auto seg = pc_.dos().allocate(kScreenRows * kScreenColumns * 2 / 16);
        if (seg.ok()) {
            shadow_ = FarPtr{seg.value, 0};
            for (int i = 0; i < kScreenRows * kScreenColumns; ++i)
                pc_.memory().set_word(shadow_.plus(static_cast<std::uint16_t>(i * 2)), 0x0720);
            // Starts equal to the blank shadow buffer, so show_shadow copies nothing until a
            // program has written there.
            shown_.assign(kScreenRows * kScreenColumns, 0x0720);
        }
    }
    Memory& m = pc_.memory();
    std::uint16_t equipment = m.bda_word(bda::kEquipment);
    // Bits 4 and 5 of the equipment word give the initial video mode: both set for monochrome,
    // 0x20 for 80-column colour. They are cleared together first so that no old bit survives.
    equipment = static_cast<std::uint16_t>((equipment & ~0x30) | (mono_ ? 0x30 : 0x20));
    m.set_bda_word(bda::kEquipment, equipment);
    m.set_bda_word(bda::kCrtcPort, mono_ ? 0x3B4 : 0x3D4);
    set_mode(mono_ ? 7 : 3);
    pc_.interrupts().set_vector(0x10, pc_.interrupts().install_rom([this](Regs& r) { int10(r); }));
}

std::uint8_t Video::mode() const { return pc_.memory().bda_byte(bda::kVideoMode); }

void Video::set_mode(std::uint8_t mode, bool clear)
{
    // Bit 7 is the "keep the screen" flag of the mode call, not part of the number; int10 has
    // already turned it into `clear`. 0x83 becomes mode 3.
    mode &= 0x7F;
    // On a colour display 2 and 3 stay, 0 becomes 2, and every other number, 1 and 7 included,
    // becomes 3.
    if (mono_)
        mode = 7;
    else if (mode < 2 || mode > 3)
        mode = mode == 0 ? 2 : 3;
    Memory& m = pc_.memory();
    m.set_bda_byte(bda::kVideoMode, mode);
    m.set_bda_word(bda::kVideoColumns, kScreenColumns);
    m.set_bda_word(bda::kVideoPageSize, 4096);
    m.set_bda_word(bda::kVideoPageStart, 0);
    m.set_bda_byte(bda::kVideoPage, 0);
    m.set_bda_byte(bda::kVideoRows, kScreenRows - 1);
    for (int p = 0; p < 8; ++p)
        m.set_bda_word(static_cast<std::uint16_t>(bda::kCursorPos + 2 * p), 0);
    if (mono_)
        set_cursor_shape(11, 12);
    else
        set_cursor_shape(6, 7);
    // segment() reads the mode back from the data area, so the mode byte must be stored before
    // this fill. 0x0720 is a space in the low byte and attribute 7 in the high one.
    if (clear) {
        for (int i = 0; i < kScreenRows * kScreenColumns; ++i)
            m.set_word(FarPtr{segment(), static_cast<std::uint16_t>(i * 2)}, 0x0720);
    }
}

std::uint8_t Video::char_at(int row, int column) const { return pc_.memory().byte(cell(row, column)); }

std::uint8_t Video::attribute_at(int row, int column) const
{
    return pc_.memory().byte(cell(row, column).plus(1));
}

void Video::put(int row, int column, std::uint8_t ch, std::uint8_t attribute)
{
    // Cells off the screen are dropped here; char_at and attribute_at make no such check, so their
    // callers must pass a cell on the screen.
    if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns)
        return;
    pc_.memory().set_byte(cell(row, column), ch);
    pc_.memory().set_byte(cell(row, column).plus(1), attribute);
}

// Each page's position is a word in the data area: column in the low byte, row in the high byte.
int Video::cursor_row() const { return pc_.memory().bda_byte(bda::kCursorPos + 1); }
int Video::cursor_column() const { return pc_.memory().bda_byte(bda::kCursorPos); }

void Video::set_cursor(int row, int column)
{
    // The limit is what a byte holds, not the screen, so a program can park the cursor at row 25.
    // Code that turns the position into a cell has to limit it again.
    row = std::clamp(row, 0, 255);
    column = std::clamp(column, 0, 255);
    pc_.memory().set_bda_byte(bda::kCursorPos, static_cast<std::uint8_t>(column));
    pc_.memory().set_bda_byte(bda::kCursorPos + 1, static_cast<std::uint8_t>(row));
}

CursorShape cursor_shape_of(std::uint8_t start, std::uint8_t end, bool mono)
{
    int first = start & 0x1F, last = end & 0x1F;
    if ((start & 0x20) != 0 || first > last)
        return CursorShape::hidden;
    // An end line below the usual cell makes the cell taller. Colour 6-13 is 8 lines of a 14-line
    // cell: 32 < 42 rules out the full block, 64 >= 42 makes it a half block.
    int cell = std::max(mono ? 14 : 8, last + 1);
    int lines = last - first + 1;
    if (lines * 4 >= cell * 3)
        return CursorShape::full_block;
    if (lines * 8 >= cell * 3)
        return CursorShape::half_block;
    return CursorShape::underline;
}

std::uint8_t Video::cursor_start() const { return pc_.memory().bda_byte(bda::kCursorStart); }
std::uint8_t Video::cursor_end() const { return pc_.memory().bda_byte(bda::kCursorEnd); }

void Video::set_cursor_shape(std::uint8_t start, std::uint8_t end)
{
    pc_.memory().set_bda_byte(bda::kCursorStart, start);
    pc_.memory().set_bda_byte(bda::kCursorEnd, end);
}

void Video::scroll(int lines, int top, int left, int bottom, int right, std::uint8_t fill)
{
    top = std::clamp(top, 0, kScreenRows - 1);
    bottom = std::clamp(bottom, 0, kScreenRows - 1);
    left = std::clamp(left, 0, kScreenColumns - 1);
    right = std::clamp(right, 0, kScreenColumns - 1);
    if (top > bottom || left > right)
        return;
    int height = bottom - top + 1;
    // A distance of the whole window or more leaves no row to keep, so it is set to the height;
    // every source row then falls outside and the window is filled.
    if (lines == 0 || lines >= height || -lines >= height)
        lines = height;
    bool up = lines > 0;
    int n = up ? lines : -lines;
    Memory& m = pc_.memory();
    // Rows are taken in the direction of the move, so each is read before it is overwritten.
    // Scrolling rows 0 to 24 up by 1 copies row 1 to 0 first; row 24 would come from 25 and gets
    // the fill.
    for (int i = 0; i < height; ++i) {
        int row = up ? top + i : bottom - i;
        int from = up ? row + n : row - n;
        for (int c = left; c <= right; ++c) {
            std::uint16_t word = (from >= top && from <= bottom) ? m.word(cell(from, c))
                                                                 : static_cast<std::uint16_t>((fill << 8) | ' ');
            m.set_word(cell(row, c), word);
        }
    }
}

void Video::teletype(std::uint8_t ch)
{
    int row = cursor_row(), col = cursor_column();
    switch (ch) {
    case 7:
        pc_.beep();
        return;
    case 8:
        if (col > 0)
            --col;
        break;
    case 10:
        ++row;
        break;
    case 13:
        col = 0;
        break;
    default:
        // Only the character byte is written, which keeps the attribute already in the cell. The
        // limits bring a cursor parked off the screen back to the last row or column.
        pc_.memory().set_byte(cell(std::min(row, kScreenRows - 1), std::min(col, kScreenColumns - 1)), ch);
        if (++col >= kScreenColumns) {
            col = 0;
            ++row;
        }
        break;
    }
    // Line feed and wrapping at the right edge both end here. The fill is read before the scroll,
    // so the new bottom line takes the colour of the old one.
    if (row >= kScreenRows) {
        std::uint8_t fill = attribute_at(kScreenRows - 1, 0);
        scroll(1, 0, 0, kScreenRows - 1, kScreenColumns - 1, fill);
        row = kScreenRows - 1;
    }
    set_cursor(row, col);
}

void Video::teletype(std::string_view text)
{
    for (char c : text)
        teletype(static_cast<std::uint8_t>(c));
}

void Video::refresh_from_shadow(FarPtr from, std::uint16_t cells)
{
    if (shadow_.is_null())
        return;
    std::uint32_t start = from.linear();
    std::uint32_t base = shadow_.linear();
    if (start < base)
        return;
    // The address becomes a cell index: 160 bytes past the base is cell 80, the start of the
    // second row. The loop stops at the last screen cell however large `cells` is.
    std::uint32_t first = (start - base) / 2;
    Memory& m = pc_.memory();
    for (std::uint32_t i = first; i < first + cells && i < kScreenRows * kScreenColumns; ++i) {
        FarPtr src{shadow_.segment, static_cast<std::uint16_t>(shadow_.offset + i * 2)};
        m.set_word(FarPtr{segment(), static_cast<std::uint16_t>(i * 2)}, m.word(src));
    }
}

void Video::show_shadow()
{
    if (shadow_.is_null() || pc_.config().multitasker != MultitaskerKind::desqview)
        return;
    Memory& m = pc_.memory();
    for (std::size_t i = 0; i < shown_.size(); ++i) {
        const auto offset = static_cast<std::uint16_t>(i * 2);
        const std::uint16_t cell = m.word(shadow_.plus(offset));
        if (cell != shown_[i]) {
            shown_[i] = cell;
            m.set_word(FarPtr{segment(), offset}, cell);
        }
    }
}

void Video::int10(Regs& r)
{
    switch (r.ah()) {
    case 0x00:
        set_mode(r.al(), (r.al() & 0x80) == 0);
        return;
    case 0x01:
        set_cursor_shape(r.ch(), r.cl());
        return;
    case 0x02:
        set_cursor(r.dh(), r.dl());
        return;
    case 0x03:
        r.set_dh(static_cast<std::uint8_t>(cursor_row()));
        r.set_dl(static_cast<std::uint8_t>(cursor_column()));
        r.set_ch(cursor_start());
        r.set_cl(cursor_end());
        return;
    case 0x06:
    case 0x07:
        // AL is unsigned, so function 7 negates it as an int to scroll down; 0 clears the window
        // in both functions.
        scroll(r.ah() == 0x06 ? r.al() : -r.al(), r.ch(), r.cl(), r.dh(), r.dl(), r.bh());
        return;
    case 0x08: {
        int row = std::min(cursor_row(), kScreenRows - 1), col = std::min(cursor_column(), kScreenColumns - 1);
        r.set_al(char_at(row, col));
        r.set_ah(attribute_at(row, col));
        return;
    }
    case 0x09:
    case 0x0A: {
        int row = cursor_row(), col = cursor_column();
        // The cursor stays where it is, and the run goes on in the next row: from column 78, four
        // characters fill columns 78, 79, 0 and 1. Function 0Ah leaves the attributes alone.
        for (std::uint16_t i = 0; i < r.cx; ++i) {
            int c = col + i;
            int rr = row + c / kScreenColumns;
            c %= kScreenColumns;
            if (rr >= kScreenRows)
                break;
            pc_.memory().set_byte(cell(rr, c), r.al());
            if (r.ah() == 0x09)
                pc_.memory().set_byte(cell(rr, c).plus(1), r.bl());
        }
        return;
    }
    case 0x0B:
        if (r.bh() == 0)
            set_border(r.bl());
        return;
    case 0x0E:
        teletype(r.al());
        return;
    case 0x0F:
        r.set_al(mode());
        r.set_ah(kScreenColumns);
        r.set_bh(0);
        return;
    case 0x12:
        // Without an EGA the registers come back unchanged; BL still being 10h tells the caller
        // there is none.
        if (r.bl() == 0x10 && ega_) {
            r.set_bh(mono_ ? 1 : 0);
            r.set_bl(3);
            r.cx = mono_ ? 0x000B : 0x0009;
        }
        return;
    case 0x1A:
        if (r.al() == 0 && ega_) {
            r.set_al(0x1A);
            r.bx = mono_ ? 0x0005 : 0x0008;
        }
        return;
    case 0xFE:
        // Without a shadow buffer ES:DI comes back as passed in, so the caller goes on using its
        // own screen address.
        if (!shadow_.is_null()) {
            r.es = shadow_.segment;
            r.di = shadow_.offset;
        }
        return;
    case 0xFF:
        refresh_from_shadow(FarPtr{r.es, r.di}, r.cx);
        return;
    default:
        return;
    }
}

} // namespace pc
