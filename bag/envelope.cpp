#include "envelope.h"

#include <array>

namespace bag {

int record_type(std::string_view entry)
{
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
        // The LF is required, so a marker ending the stream without one is not found.
        if (line.size() == marker.size() + 1 && line.back() == '\n' &&
            line.starts_with(marker))
            return true;
    }
    return false;
}

void EntryList::add(std::string_view entry)
{
    // Appending entry + "*" to one list text and later taking the text up to
    // each '*' gives exactly the pieces of the entry between its '*'s.
    for (;;) {
        std::size_t star = entry.find('*');
        entries_.emplace_back(entry.substr(0, star));
        if (star == std::string_view::npos)
            return;
        entry.remove_prefix(star + 1);
    }
}

std::string EntryList::take()
{
    std::string first = std::move(entries_.front());
    entries_.pop_front();
    return first;
}

} // namespace bag
