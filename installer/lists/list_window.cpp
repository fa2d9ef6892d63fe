// The list window: draws the entries of a pick list into the inside of its
// box with the scroll markers in the frame, and moves the bar, the page and
// the sideways offset on the keys the user presses. Letters go to the
// type-ahead search (list_type_ahead.cpp).
#include "installer/lists/list_window.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

#include "installer/input/scan_codes.h"
#include "installer/lists/list_type_ahead.h"
#include "installer/lists/pick_list.h"
#include "installer/program/program.h"
#include "installer/screen/box_chars.h"
#include "installer/screen/box_video.h"
#include "installer/screen/cursor.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"

namespace installer {

namespace {

constexpr int kSelectAtOnce = 1;

// How far Left and Right move the entries sideways.
constexpr int kSideStep = 8;

using namespace box_chars;
constexpr std::uint8_t kMoreAbove = 30;
constexpr std::uint8_t kMoreBelow = 31;
constexpr std::uint8_t kMoreLeft = 17;
constexpr std::uint8_t kMoreRight = 16;

constexpr char kEnter = 13;
constexpr char kEsc = 27;
constexpr char kBackspace = 8;
constexpr char kPlus = '+';

std::uint8_t normal_attribute()
{
    const ScreenSettings& s = screen_settings();
    return colour_attribute(s.NormalFore, s.NormalBack);
}

class ListWindow {
public:
    ListWindow(Program& program, const CellRect& inside, const ListEntries& entries, WindowState& state)
        : program_(program), inside_(inside), entries_(entries), s_(state), n_(entries.count()), p_(inside.rows())
    {
    }

    // The bar on the selected entry; when that entry is not in the window
    // from top, the window starts at it.
    void place_bar()
    {
        s_.bar = std::max(s_.bar, 1);
        if (s_.bar > shown()) {
            s_.top = std::min(s_.top + s_.bar - 1, std::max(n_, 1));
            s_.bar = 1;
        }
    }

    std::optional<WindowResult> act(const std::string& key);
    // Draws the inside, the markers and the bottom edge. When only top moved,
    // by one entry, the inside is moved one row in video memory and only the
    // row that comes in is drawn.
    void draw();

    int current() const { return s_.top + s_.bar - 1; }

private:
    using Action = void (ListWindow::*)();
    struct KeyAction {
        int scan;
        Action action;
        bool keeps_prefix; // the sideways keys leave the typed letters alone
    };
    static const std::array<KeyAction, 10> kKeys;

    int shown() const { return std::max(0, std::min(p_, n_ - s_.top + 1)); }
    int text_width() const { return inside_.columns() - 2; }
    int last_offset() const { return std::max(1, entries_.width - text_width() + 1); }

    void up();
    void down();
    void page_up();
    void page_down();
    void first();
    void last();
    void home() { s_.offset = 1; }
    void end();
    void right() { s_.offset = std::min(s_.offset + kSideStep, std::max(last_offset(), s_.offset)); }
    void left() { s_.offset = std::max(1, s_.offset - kSideStep); }

    // Puts the bar on entry `e`: in place when it is in the window, else
    // with the window moved so that `e` shows on the second row (the first
    // for entry 1, or in a window of one row). True when it was in the
    // window already.
    bool show_entry(int e);
    std::optional<WindowResult> type_letter(char letter);
    void take_back_letter();

    // The cells of inside row `i` (from 0): a blank margin each side of the
    // entry's text from the sideways offset on.
    std::vector<std::uint16_t> compose_row(int i) const;
    void write_rows(int first, const std::vector<std::uint16_t>& cells) const;
    void draw_inside() const;
    void shift_inside(bool up) const;
    void draw_markers() const;
    void draw_prefix() const;

    Program& program_;
    CellRect inside_;
    const ListEntries& entries_;
    WindowState& s_;
    int n_;
    int p_;
    bool drawn_ = false;
    int drawn_top_ = 0, drawn_offset_ = 0;
};

const std::array<ListWindow::KeyAction, 10> ListWindow::kKeys {{
    {kScanUp, &ListWindow::up, false},
    {kScanDown, &ListWindow::down, false},
    {kScanPageUp, &ListWindow::page_up, false},
    {kScanPageDown, &ListWindow::page_down, false},
    {kScanCtrlHome, &ListWindow::first, false},
    {kScanCtrlEnd, &ListWindow::last, false},
    {kScanHome, &ListWindow::home, true},
    {kScanEnd, &ListWindow::end, true},
    {kScanRight, &ListWindow::right, true},
    {kScanLeft, &ListWindow::left, true},
}};

void ListWindow::up()
{
    if (s_.bar > 1)
        --s_.bar;
    else if (s_.top > 1)
        --s_.top;
}

void ListWindow::down()
{
    if (s_.bar < shown())
        ++s_.bar;
    else if (s_.top + p_ - 1 < n_)
        ++s_.top;
}

void ListWindow::page_up()
{
    if (s_.top > p_) {
        s_.top -= p_;
    } else {
        s_.top = 1;
        s_.bar = 1;
    }
}

void ListWindow::page_down()
{
    if (s_.top + p_ <= n_) {
        s_.top = std::min(s_.top + p_, n_);
        s_.bar = std::min(s_.bar, shown());
    } else {
        s_.bar = std::max(shown(), 1);
    }
}

void ListWindow::first()
{
    s_.top = 1;
    s_.bar = 1;
    s_.offset = 1;
}

void ListWindow::last()
{
    s_.top = std::max(1, n_ - p_ + 1);
    s_.offset = 1;
    s_.bar = std::max(shown(), 1);
}

void ListWindow::end()
{
    if (entries_.width > text_width())
        s_.offset = last_offset();
}

bool ListWindow::show_entry(int e)
{
    if (e >= s_.top && e < s_.top + shown()) {
        s_.bar = e - s_.top + 1;
        return true;
    }
    s_.top = (e == 1 || p_ == 1) ? e : e - 1;
    s_.bar = e - s_.top + 1;
    return false;
}

std::optional<WindowResult> ListWindow::type_letter(char letter)
{
    std::string key(1, letter);
    UpperCase(key);
    s_.prefix += key;
    const TypeAheadMatch match = find_prefix(entries_, s_.prefix, current());
    if (match.entry == 0) {
        s_.prefix.pop_back();
        return std::nullopt;
    }
    const bool in_window = show_entry(match.entry);
    if (in_window && match.only && common_data().number(field::kSelectionStyle) == kSelectAtOnce)
        return WindowResult {WindowEnd::enter, 0};
    return std::nullopt;
}

void ListWindow::take_back_letter()
{
    if (s_.prefix.empty())
        return;
    s_.prefix.pop_back();
    if (s_.prefix.empty())
        return;
    if (const int e = first_not_below(entries_, s_.prefix, current()); e != 0)
        show_entry(e);
}

std::optional<WindowResult> ListWindow::act(const std::string& key)
{
    if (key.size() >= 2 && key[0] == '\0') {
        const int scan = static_cast<std::uint8_t>(key[1]);
        const auto it = std::find_if(kKeys.begin(), kKeys.end(), [scan](const KeyAction& k) { return k.scan == scan; });
        if (it == kKeys.end() || !it->keeps_prefix)
            s_.prefix.clear();
        if (it == kKeys.end())
            return WindowResult {WindowEnd::key, scan};
        (this->*(it->action))();
        return std::nullopt;
    }
    if (key.size() != 1)
        return std::nullopt;
    const char ch = key[0];
    if (ch == kEnter || ch == kPlus)
        return WindowResult {WindowEnd::enter, 0};
    if (ch == kEsc)
        return WindowResult {WindowEnd::esc, 0};
    if (ch == kBackspace) {
        take_back_letter();
        return std::nullopt;
    }
    if (static_cast<std::uint8_t>(ch) > ' ')
        return type_letter(ch);
    return std::nullopt;
}

std::vector<std::uint16_t> ListWindow::compose_row(int i) const
{
    const std::uint8_t attribute = normal_attribute();
    const int columns = inside_.columns();
    std::vector<std::uint16_t> cells(static_cast<std::size_t>(columns), make_cell(kBlank, attribute));
    if (i >= shown())
        return cells;
    const std::string& text = entries_.shown[static_cast<std::size_t>(s_.top + i)];
    const auto from = static_cast<std::size_t>(s_.offset - 1);
    if (from >= text.size())
        return cells;
    const std::string_view part =
        std::string_view(text).substr(from, static_cast<std::size_t>(std::max(0, columns - 2)));
    for (std::size_t k = 0; k < part.size(); ++k)
        cells[1 + k] = make_cell(static_cast<std::uint8_t>(part[k]), attribute);
    return cells;
}

// Writes whole inside rows from row `first` (from 0) on.
void ListWindow::write_rows(int first, const std::vector<std::uint16_t>& cells) const
{
    pc::Pc& pc = program_.pc();
    const VideoBuffer video = box_video(program_);
    const auto columns = static_cast<std::size_t>(inside_.columns());
    for (std::size_t k = 0; k < cells.size(); ++k)
        write_cell(pc, video,
                   video.cell(inside_.top + first + static_cast<int>(k / columns), inside_.left + static_cast<int>(k % columns)),
                   cells[k]);
}

// The inside is composed first and then written in one pass.
void ListWindow::draw_inside() const
{
    std::vector<std::uint16_t> cells;
    for (int i = 0; i < p_; ++i) {
        const std::vector<std::uint16_t> row = compose_row(i);
        cells.insert(cells.end(), row.begin(), row.end());
    }
    write_rows(0, cells);
}

// Moves the inside's rows one up (the list moved on) or one down.
void ListWindow::shift_inside(bool up) const
{
    pc::Pc& pc = program_.pc();
    const VideoBuffer video = box_video(program_);
    for (int k = 0; k + 1 < p_; ++k) {
        const int to = up ? inside_.top + k : inside_.bottom - k;
        const int from = up ? to + 1 : to - 1;
        for (int c = inside_.left; c <= inside_.right; ++c)
            write_cell(pc, video, video.cell(to, c), read_cell(pc, video, video.cell(from, c)));
    }
}

void ListWindow::draw_markers() const
{
    pc::Pc& pc = program_.pc();
    const VideoBuffer video = box_video(program_);
    const std::uint8_t attribute = normal_attribute();
    const int frame_top = inside_.top - 1, frame_bottom = inside_.bottom + 1;
    const int frame_left = inside_.left - 1, frame_right = inside_.right + 1;
    const bool more_below = s_.top + shown() - 1 < n_;
    const bool more_right = entries_.width - (s_.offset - 1) > text_width();
    auto put = [&](int row, int column, std::uint8_t ch) {
        write_cell(pc, video, video.cell(row, column), make_cell(ch, attribute));
    };
    put(frame_top, frame_right, s_.top > 1 ? kMoreAbove : kTopRight);
    put(frame_bottom, frame_right, more_below ? kMoreBelow : kBottomRight);
    put(frame_bottom, frame_left, s_.offset > 1 ? kMoreLeft : kBottomLeft);
    if (inside_.right > inside_.left)
        put(frame_bottom, inside_.right, more_right ? kMoreRight : kHorizontal);
}

// The frame's bottom edge between its markers, with the letters typed so
// far written into it from the second inside column on.
void ListWindow::draw_prefix() const
{
    pc::Pc& pc = program_.pc();
    const VideoBuffer video = box_video(program_);
    const int row = inside_.bottom + 1;
    const std::uint8_t attribute = normal_attribute();
    for (int c = inside_.left + 1; c < inside_.right; ++c)
        write_cell(pc, video, video.cell(row, c), make_cell(kHorizontal, attribute));
    const int room = std::max(0, inside_.right - inside_.left - 1);
    const std::string_view letters = std::string_view(s_.prefix).substr(0, static_cast<std::size_t>(room));
    for (std::size_t k = 0; k < letters.size(); ++k)
        write_cell(pc, video, video.cell(row, inside_.left + 1 + static_cast<int>(k)),
                   make_cell(static_cast<std::uint8_t>(letters[k]), bar_attribute()));
}

void ListWindow::draw()
{
    const bool by_one = drawn_ && drawn_offset_ == s_.offset && std::abs(s_.top - drawn_top_) == 1;
    if (by_one) {
        const bool up = s_.top > drawn_top_;
        shift_inside(up);
        const int row = up ? p_ - 1 : 0;
        write_rows(row, compose_row(row));
    } else {
        draw_inside();
    }
    drawn_ = true;
    drawn_top_ = s_.top;
    drawn_offset_ = s_.offset;
    draw_prefix();
    draw_markers();
    // Under a multitasker that keeps a shadow buffer, the frame and the
    // inside are shown from it.
    refresh_rows(box_video(program_), inside_.top - 1, inside_.bottom + 1);
}

} // namespace

std::uint8_t bar_attribute()
{
    return screen_settings().NormalBack == 7 ? 0x07 : 0x70;
}

WindowResult RunListWindow(int handle, const ListEntries& entries, WindowState& state)
{
    const auto record = BoxRecord::load(handle);
    const CursorState saved = SaveCursor();
    if (!record) {
        RestoreCursor(saved);
        return WindowResult {WindowEnd::esc, 0};
    }
    ListWindow window(current_program(), record->inside(), entries, state);
    window.place_bar();
    for (;;) {
        window.draw();
        const std::optional<WindowResult> result = window.act(ListBar(handle, state.bar));
        if (result) {
            window.draw();
            RestoreCursor(saved);
            return *result;
        }
    }
}

} // namespace installer
