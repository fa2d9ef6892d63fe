// Type-ahead over the sorted order of a pick list's entries. Only the
// entries that have a place in that order (the first 255) can be found.
#include "installer/lists/list_type_ahead.h"

#include <algorithm>
#include <string>

#include "installer/helpers/text_helpers.h"
#include "installer/program/program.h"

namespace installer {

namespace {

// The entry's first `length` characters as the search sees them: trimmed
// and upper-cased.
std::string leading(const ListEntries& entries, int entry, std::size_t length)
{
    std::string text = entries.texts[static_cast<std::size_t>(entry)];
    TrimText(text);
    UpperCase(text);
    text.resize(std::min(text.size(), length));
    return text;
}

// The place of `entry` in the sorted order, or the order's size when it
// has none.
std::size_t place_of(const ListEntries& entries, int entry)
{
    const auto it = std::find(entries.sorted.begin(), entries.sorted.end(), entry);
    return static_cast<std::size_t>(it - entries.sorted.begin());
}

} // namespace

TypeAheadMatch find_prefix(const ListEntries& entries, std::string_view prefix, int current)
{
    const std::vector<int>& order = entries.sorted;
    std::size_t from = 0;
    if (prefix.size() > 1) {
        from = place_of(entries, current);
        if (from == order.size())
            from = 0; // the current entry is past the sorted part: search it all
    }
    for (std::size_t k = from; k < order.size(); ++k) {
        const std::string lead = leading(entries, order[k], prefix.size());
        if (lead == prefix) {
            const bool next_matches = k + 1 < order.size() && leading(entries, order[k + 1], prefix.size()) == prefix;
            return TypeAheadMatch {order[k], !next_matches};
        }
        if (lead > prefix)
            break;
    }
    return TypeAheadMatch {};
}

int first_not_below(const ListEntries& entries, std::string_view prefix, int current)
{
    const std::vector<int>& order = entries.sorted;
    std::size_t k = place_of(entries, current);
    if (k == order.size())
        return 0;
    while (k > 0 && leading(entries, order[k - 1], prefix.size()) >= prefix)
        --k;
    return order[k];
}

} // namespace installer
