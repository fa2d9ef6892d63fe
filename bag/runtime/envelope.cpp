// Entries, record types, marker lines and the entry list.
#include "bag/runtime/envelope.h"

#include <array>

#include "bag/runtime/temp_files.h"

namespace bag {

bool is_bag_marker(std::string_view line)
{
    const std::string_view text = line_text(line);
    return text == kStartOfBag || text == kStartOfEnvelopes || text == kStartOfFiles || text == kEndOfBag;
}

bool is_carried_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string_view::npos &&
           !is_temp_name(name);
}

int record_type(std::string_view entry)
{
    // An entry shorter than eight characters is compared as it stands, so it matches none of these
    // and gets type 2.
    static constexpr std::array<std::string_view, 6> kText = {
        "FILE/BOD", "FILE/TEX", "FILE/ASC", "FILE/DX:", "FILE/PS:", "FILE/AF:"};
    std::string_view head = entry.substr(0, 8);
    for (std::string_view kind : kText) {
        if (head == kind)
            return 1;
    }
    return head == "FILE/FIX" ? 3 : 2;
}

bool skip_to_marker(InFile& stream, std::string_view marker)
{
    std::string line;
    while (stream.read_line(line, kMarkerLineLimit)) {
        // The LF is required, so a marker that ends the stream without one is not found, unlike in
        // line_is().
        if (line.size() == marker.size() + 1 && line.back() == '\n' &&
            line.starts_with(marker))
            return true;
    }
    return false;
}

bool read_info_line(InFile& stream, std::string& line)
{
    if (!stream.read_line(line, kMarkerLineLimit))
        return false;
    // A line of exactly 79 characters still brings its LF, so this loop is entered only for a
    // longer line or at the stream's end.
    for (std::string rest; !line.ends_with('\n') && stream.read_line(rest, kMarkerLineLimit);)
        if (rest.ends_with('\n'))
            break;
    return true;
}

void EntryList::add(std::string_view entry)
{
    // Taking the text up to each '*' later gives exactly the pieces of the
    // entry between its '*'s.
    text_.append(entry);
    text_.push_back('*');
    // "A*B" counts as two entries: one for its own '*', one for the '*' just appended.
    for (char c : entry)
        size_ += c == '*' ? 1 : 0;
    ++size_;
}

std::string EntryList::take()
{
    // A '*' is found whenever the list is not empty; on an empty one size_ would wrap around.
    const std::size_t star = text_.find('*', next_);
    std::string first = text_.substr(next_, star - next_);
    next_ = star + 1;
    --size_;
    // Taken entries stay in the text until the last one goes; then both are reset together, which
    // keeps empty() true.
    if (empty()) {
        text_.clear();
        next_ = 0;
    }
    return first;
}

} // namespace bag
