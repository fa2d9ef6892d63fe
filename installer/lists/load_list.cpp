// LoadList: one walk over the list text recording each entry's start and
// measured width, then a sort of the entry numbers by their keys.
#include "installer/lists/load_list.h"

#include <algorithm>
#include <string>

#include "installer/program/program.h"

namespace installer {

namespace {

constexpr char kEntriesMark = static_cast<char>(127);
constexpr int kTabStop = 8;

int measured_width(std::string_view entry)
{
    int columns = 0;
    for (char c : entry)
        columns = c == '\t' ? (columns / kTabStop + 1) * kTabStop : columns + 1;
    return columns;
}

// The first 20 characters, blank-padded, in national upper case.
std::string sort_key(std::string_view entry)
{
    std::string key(entry.substr(0, kSortKeyLength));
    key.resize(kSortKeyLength, ' ');
    UpperCase(key);
    return key;
}

} // namespace

LoadedList LoadList(std::string_view list, std::optional<std::size_t> capacity)
{
    LoadedList loaded;
    const std::size_t mark = list.find(kEntriesMark);
    if (mark == std::string_view::npos)
        return loaded;
    const std::string_view separator = list.substr(0, mark);
    const std::string_view entries = list.substr(mark + 1);
    if (entries.empty())
        return loaded;

    std::vector<std::string> keys;
    std::size_t at = 0;
    for (;;) {
        if (capacity && loaded.starts.size() >= *capacity)
            break;
        // Without a separator (an empty one included) the rest is one entry.
        const std::size_t next = separator.empty() ? std::string_view::npos : entries.find(separator, at);
        const bool last = next == std::string_view::npos || next + separator.size() == entries.size();
        // The last entry of a text ending in the separator is measured
        // without it: the separator is not shown.
        const std::string_view entry = entries.substr(at, next == std::string_view::npos ? entries.npos : next - at);
        if (loaded.starts.size() < kSortedEntries)
            keys.push_back(sort_key(entry));
        loaded.width = std::max(loaded.width, measured_width(entry));
        loaded.starts.push_back(static_cast<std::uint16_t>(at));
        if (last)
            break;
        at = next + separator.size();
    }

    loaded.sorted.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        loaded.sorted[i] = static_cast<int>(i + 1);
    // Keys compare as unsigned bytes.
    std::stable_sort(loaded.sorted.begin(), loaded.sorted.end(), [&keys](int a, int b) {
        const std::string& ka = keys[static_cast<std::size_t>(a - 1)];
        const std::string& kb = keys[static_cast<std::size_t>(b - 1)];
        return std::lexicographical_compare(ka.begin(), ka.end(), kb.begin(), kb.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    });
    return loaded;
}

} // namespace installer
