// The fragment test: a small state machine over the file's lines.
#include "bag/codec/fragment_check.h"

#include <algorithm>

#include "bag/codec/groups.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/path.h"

namespace bag {

namespace {

// The lowest and highest characters of a data group over all usable
// offsets (32 to 59), and the count characters that a run group may have.
constexpr unsigned char kLowestData = 32;
constexpr unsigned char kHighestData = 59 + 63;
constexpr unsigned char kLowestCount = kMinRun + kRunCountBias;
constexpr unsigned char kHighestCount = kMaxRun + kRunCountBias;

// The tails that a writer puts; the one for no bytes is only ever read.
bool is_written_tail(unsigned char c) { return c >= kTailWhole && c <= kTailTwo; }

bool is_hex_digit(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

bool is_data_char(unsigned char c) { return c >= kLowestData && c <= kHighestData; }

bool is_group(std::string_view g)
{
    const auto c = [&](std::size_t i) { return static_cast<unsigned char>(g[i]); };
    if (c(0) == kRunMark)
        return is_hex_digit(c(1)) && is_hex_digit(c(2)) && c(3) >= kLowestCount && c(3) <= kHighestCount;
    return is_data_char(c(0)) && is_data_char(c(1)) && is_data_char(c(2)) && is_data_char(c(3));
}

// A header or record line as opensack writes it: the prefix, then any
// characters but NUL (entries may hold tabs and other control characters),
// and '>' right before the line end, all within one line as the readers
// of a bag take it.
bool is_tag_line(std::string_view line, std::string_view prefix)
{
    if (!line.ends_with('\n'))
        return false;
    line.remove_suffix(1);
    return line.starts_with(prefix) && line.ends_with('>') && line.find('\0') == std::string_view::npos;
}

// The header of a section that opensack can write out again: a carried
// file's name, taken from the header as opensack takes it.
bool is_header_line(std::string_view line)
{
    if (!is_tag_line(line, kHeaderPrefix))
        return false;
    const std::string_view text = line_text(line);
    return is_carried_name(path_tail(text.substr(1, text.size() - 2)));
}

} // namespace

bool is_group_text(std::string_view text)
{
    if (text.size() % kGroupChars != 0)
        return false;
    for (std::size_t at = 0; at < text.size(); at += kGroupChars) {
        if (!is_group(text.substr(at, kGroupChars)))
            return false;
    }
    return true;
}

bool FragmentCheck::take(std::string_view line)
{
    switch (state_) {
    case State::header:
        state_ = is_header_line(line) ? State::record : State::refused;
        break;
    case State::record:
        state_ = is_tag_line(line, kRecordPrefix) ? State::data : State::refused;
        break;
    case State::data: {
        const bool ended = line.ends_with('\n');
        const std::string_view text = line_text(line);
        if (ended && text.size() == kLineChars && is_group_text(text))
            break;
        // The last line: fewer groups than a full line (a full one gets its
        // line end first), then the tail.
        if (!text.empty() && text.size() <= kLineChars - kGroupChars + 1 &&
            is_written_tail(static_cast<unsigned char>(text.back())) &&
            is_group_text(text.substr(0, text.size() - 1)))
            state_ = State::done;
        else
            state_ = State::refused;
        break;
    }
    case State::done:
    case State::refused:
        state_ = State::refused;
        break;
    }
    return state_ != State::refused;
}

} // namespace bag
