// The line editor: the edit buffer with its cursor, the view of it that
// fits before a box border, the edit keys and the history browsing.
#include "installer/input/edit_field.h"

#include <algorithm>
#include <optional>

#include "installer/input/edit_history.h"
#include "installer/input/edit_template.h"
#include "installer/input/f3key.h"
#include "installer/input/get_key.h"
#include "installer/input/scan_codes.h"
#include "installer/program/program.h"
#include "installer/screen/cursor.h"
#include "installer/screen/screen_writer.h"
#include "installer/shared/common_fields.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"
#include "pc/bios/video.h"

namespace installer {

namespace {

constexpr unsigned char kBoxBorder = 186;

struct CursorShape {
    int start, end;
};

CursorShape cursor_shape(const ScreenSettings& screen, bool insert)
{
    if (screen.VideoType == VideoKind::mono)
        return insert ? CursorShape {6, 12} : CursorShape {11, 12};
    return insert ? CursorShape {3, 7} : CursorShape {6, 7};
}

class Editor {
public:
    Editor(Program& program, std::string_view field_template, int row, int col, char fill, std::string_view value,
           bool hidden)
        : program_(program), console_(program.pc().console()), template_(field_template), row_(row), col_(col),
          fill_(fill), hidden_(hidden),
          length_(static_cast<int>(field_template.size())), history_(LoadHistory())
    {
        set_buffer(value);
        width_ = visible_width();
        const int empty = first_empty();
        cursor_ = empty < length_ ? empty : width_ - 1;
    }

    std::string run()
    {
        const CursorShape shape = cursor_shape(program_.screen(), true);
        console_.cursor_shape(shape.start, shape.end);
        console_.locate(row_, col_);
        console_.show_cursor(true);
        if (hidden_)
            PrintAt(std::string(static_cast<std::size_t>(width_), '*'), row_, col_, attribute());
        else
            draw();
        for (;;) {
            const std::string key = WaitForKey();
            if (std::optional<std::string> result = act(key))
                return *result;
            draw();
        }
    }

private:
    std::uint8_t attribute() const
    {
        const ScreenSettings& s = program_.screen();
        return colour_attribute(s.NormalFore, s.NormalBack);
    }

    void set_buffer(std::string_view value)
    {
        buffer_.assign(value.substr(0, static_cast<std::size_t>(length_)));
        buffer_.resize(static_cast<std::size_t>(length_), kEmptyPosition);
    }

    // The number of answer characters: the index of the first empty
    // position, or the length when the buffer is full.
    int first_empty() const
    {
        const std::size_t at = buffer_.find(kEmptyPosition);
        return at == std::string::npos ? length_ : static_cast<int>(at);
    }

    // The cells the field may use: up to a box border, and never past the
    // screen's last column but one.
    int visible_width() const
    {
        const bool past_screen = col_ + length_ > pc::kScreenColumns;
        const int cells = past_screen ? pc::kScreenColumns + 1 - col_ : length_;
        for (int k = 0; k < cells; ++k) {
            if (screen_char(program_, row_, col_ + k) == kBoxBorder)
                return std::max(k, 1);
        }
        return std::max(past_screen ? pc::kScreenColumns - col_ : length_, 1);
    }

    // Acts on one key; gives the editor's result when the key ends editing.
    std::optional<std::string> act(const std::string& key)
    {
        const unsigned char c = static_cast<unsigned char>(key[0]);
        if (c != 0)
            return act_on_character(c);
        const int code = static_cast<unsigned char>(key[1]);
        switch (code) {
        case kScanHome: cursor_ = 0; break;
        case kScanEnd: cursor_ = first_empty(); break;
        case kScanLeft: cursor_ = std::max(cursor_ - 1, 0); break;
        case kScanRight: cursor_ = std::min(cursor_ + 1, first_empty()); break;
        case kScanIns: toggle_insert(); break;
        case kScanDel:
            if (cursor_ < length_) {
                ++cursor_;
                backspace();
            }
            break;
        case kScanCtrlLeft: word_left(); break;
        case kScanCtrlRight: word_right(); break;
        case kScanUp: history_older(false); break;
        case kScanPageUp:
        case kScanCtrlHome:
        case kScanCtrlPageUp: history_older(true); break;
        case kScanDown: history_newer(); break;
        case kScanPageDown:
        case kScanCtrlEnd:
        case kScanHistoryStart: history_back_to_start(); break;
        default: return key + buffer_;
        }
        return std::nullopt;
    }

    std::optional<std::string> act_on_character(unsigned char c)
    {
        if (c == 27)
            return std::string(1, kEscapeResult);
        if (c == 13)
            return buffer_;
        if (c == 8) {
            backspace();
        } else if (c == 127) {
            if (cursor_ < length_) {
                set_buffer({});
                cursor_ = 0;
            }
        } else if (c >= ' ' && cursor_ < length_) {
            const auto at = static_cast<std::size_t>(cursor_);
            if (const std::optional<char> stored = accept_character(template_[at], static_cast<char>(c))) {
                if (insert_) {
                    buffer_.insert(at, 1, *stored);
                    buffer_.resize(static_cast<std::size_t>(length_));
                } else {
                    buffer_[at] = *stored;
                }
                ++cursor_;
            }
        }
        return std::nullopt;
    }

    void backspace()
    {
        if (cursor_ <= 0)
            return;
        buffer_.erase(static_cast<std::size_t>(cursor_ - 1), 1);
        buffer_ += kEmptyPosition;
        --cursor_;
    }

    void toggle_insert()
    {
        insert_ = !insert_;
        const CursorShape shape = cursor_shape(program_.screen(), insert_);
        console_.cursor_shape(shape.start, shape.end);
    }

    bool is_separator(char c) const { return c == ' ' || separators_.find(c) != std::string::npos; }

    void word_left()
    {
        int at = cursor_ - 1;
        while (at > 0 && !is_separator(buffer_[static_cast<std::size_t>(at - 1)]))
            --at;
        cursor_ = std::max(at, 0);
    }

    void word_right()
    {
        const int answer = first_empty();
        int at = cursor_;
        while (at < answer && !is_separator(buffer_[static_cast<std::size_t>(at)]))
            ++at;
        cursor_ = at < answer ? at + 1 : answer;
    }

    bool browsing_allowed() const { return !history_.empty() && !hidden_; }

    void load(const std::string& text)
    {
        set_buffer(text);
        cursor_ = first_empty();
    }

    // Up takes one step, the page keys go on to the oldest entry. A step
    // that finds no entry marks the end as passed and keeps the text.
    void history_older(bool to_oldest)
    {
        if (!browsing_allowed())
            return;
        do {
            if (end_passed_)
                return;
            if (step_ == 0)
                before_browsing_ = buffer_;
            const std::string entry = HistoryEntry(history_, step_ + 1, fill_);
            if (entry.empty()) {
                end_passed_ = true;
                return;
            }
            ++step_;
            load(entry);
        } while (to_oldest);
    }

    // One step newer; at step 0 the text typed before browsing returns.
    void history_newer()
    {
        if (!browsing_allowed() || (step_ == 0 && !end_passed_))
            return;
        end_passed_ = false;
        if (step_ > 0)
            --step_;
        load(step_ == 0 ? before_browsing_ : HistoryEntry(history_, step_, fill_));
    }

    void history_back_to_start()
    {
        if (!browsing_allowed() || (step_ == 0 && !end_passed_))
            return;
        step_ = 0;
        end_passed_ = false;
        load(before_browsing_);
    }

    void draw()
    {
        if (hidden_)
            return;
        if (cursor_ < first_shown_ - 1)
            first_shown_ = cursor_ + 1;
        if (cursor_ > width_ + first_shown_ - 2 && cursor_ <= length_)
            first_shown_ = cursor_ - width_ + 2 - (cursor_ == length_ ? 1 : 0);
        std::string cells(static_cast<std::size_t>(width_), fill_);
        const int shown = std::clamp(first_empty() - (first_shown_ - 1), 0, width_);
        std::copy_n(buffer_.begin() + (first_shown_ - 1), shown, cells.begin());
        PrintAt(cells, row_, col_, attribute());
        console_.locate(row_, col_ + cursor_ - first_shown_ + 1);
    }

    Program& program_;
    pc::Console& console_;
    std::string template_;
    int row_, col_;
    char fill_;
    bool hidden_;
    int length_;
    std::string history_;
    std::string separators_ = GetMessage(msg::kWordSeparators);
    std::string buffer_;
    std::string before_browsing_;
    int width_ = 1;
    int cursor_ = 0;      // characters left of the cursor
    int first_shown_ = 1; // buffer position of the first visible cell
    bool insert_ = true;
    int step_ = 0;        // the history entry shown, 0 for the typed text
    bool end_passed_ = false;
};

// Takes trailing fill characters, tabs and empty positions off an answer.
void trim_answer(std::string& answer, char fill)
{
    const auto pad = [fill](char c) { return c == fill || c == '\t' || c == kEmptyPosition; };
    answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), pad).base(), answer.end());
}

} // namespace

std::string EditField(std::string_view field_template, const EditFieldOptions& options)
{
    const char fill = options.fill;
    const bool hidden = options.hidden;
    Program& program = current_program();
    if (program.common().number(field::kAbort) == 1)
        F3Reset();
    const CursorState saved = SaveCursor();
    const ScreenSettings& s = program.screen();
    program.pc().console().color(s.NormalFore, s.NormalBack);
    std::string upper(field_template);
    UpperCase(upper);

    std::string result = Editor(program, upper, options.row, options.column, fill, options.value, hidden).run();

    const bool extended = !result.empty() && result[0] == '\0';
    if (!extended)
        trim_answer(result, fill);
    if (result != std::string(1, kEscapeResult) && !hidden && !extended && result.size() > 1)
        AddToHistory(result);
    RestoreCursor(saved);
    return result;
}

} // namespace installer
