// Text inside a box: writing with wrapping and scrolling, clearing and
// scrolling the inside, and reading a box's geometry back.
#include <string>
#include <vector>

#include "installer/program/program.h"
#include "installer/screen/box_record.h"
#include "installer/screen/box_video.h"
#include "installer/screen/boxes.h"
#include "installer/screen/screen_writer.h"

namespace installer {

namespace {

constexpr char kLineBreak = '\r';
constexpr int kScrollUp = 1;
// Highlight sets the background's bright bit.
constexpr int kHighlightBit = 8;

std::uint8_t normal_attribute(int highlight = 0)
{
    const ScreenSettings& s = screen_settings();
    return colour_attribute(s.NormalFore, s.NormalBack | (highlight * kHighlightBit));
}

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (;;) {
        const auto cut = text.find(kLineBreak);
        lines.push_back(text.substr(0, cut));
        if (cut == std::string_view::npos)
            return lines;
        text.remove_prefix(cut + 1);
    }
}

// The text is parked in the block store while it is written and taken
// back afterwards, so a write needs one free slot as it always has.
class ParkedText {
public:
    explicit ParkedText(std::string_view text) : slot_(block_store().store(text)) {}
    ~ParkedText() { block_store().free(slot_); }
    ParkedText(const ParkedText&) = delete;
    ParkedText& operator=(const ParkedText&) = delete;

private:
    int slot_;
};

} // namespace

void BoxPrint(int row, int col, int handle, std::string_view text, int highlight)
{
    if (row == kReleaseStorage)
        return;
    const ParkedText parked(text);
    auto record = BoxRecord::load(handle);
    if (!record || record->holds_no_box())
        return;
    const CellRect inside = record->inside();
    if (inside.rows() < 1 || inside.columns() < 1)
        return;
    if (row == kNextLine) {
        row = record->cursor_column() != 0 ? record->cursor_row() + 1 : record->cursor_row();
        col = 0;
        text = text.substr(0, static_cast<std::size_t>(inside.columns()));
    }

    const int attribute = normal_attribute(highlight);
    int r = row + inside.top;
    int c = col + inside.left;
    for (std::string_view line : split_lines(text)) {
        for (;;) {
            if (r > inside.bottom) {
                ScrollBox(handle, 1, kScrollUp);
                r = inside.bottom;
            }
            const int room = std::max(inside.right - c + 1, 0);
            const std::string_view piece = line.substr(0, static_cast<std::size_t>(room));
            PrintAt(piece, r, c, attribute);
            line.remove_prefix(piece.size());
            if (line.empty())
                break;
            ++r;
            c = inside.left;
        }
        ++r;
        c = inside.left;
    }
    record->set_cursor(r - inside.top, c - inside.left);
    record->save(handle);
}

void ClearBox(int handle)
{
    if (handle == kReleaseStorage)
        return;
    auto record = BoxRecord::load(handle);
    if (!record || record->holds_no_box())
        return;
    fill_blanks(current_program(), record->inside(), normal_attribute());
    record->set_cursor(0, 0);
    record->save(handle);
}

void ScrollBox(int handle, int lines, int mode)
{
    if (mode != kScrollUp)
        return;
    const auto record = BoxRecord::load(handle);
    if (!record || record->holds_no_box())
        return;
    const CellRect inside = record->inside();
    if (inside.rows() <= 1) {
        ClearBox(handle);
        return;
    }
    scroll_up(current_program(), inside, lines, normal_attribute());
}

BoxInfo GetBoxInfo(int handle)
{
    const auto record = BoxRecord::load(handle);
    if (!record)
        return {};
    const CellRect r = record->saved();
    return BoxInfo {r.top, r.left, r.bottom, r.right, record->cursor_row(), record->cursor_column(),
                    record->shadow()};
}

} // namespace installer
