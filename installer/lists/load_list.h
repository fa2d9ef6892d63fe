// LoadList: the entries of a pick list's list text, without copying them:
// where each entry starts, how wide the widest one is, and the order of
// the entries by a short upper-cased key for the type-ahead search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace installer {

struct LoadedList {
    // Start of entry i + 1: the number of characters before it, counted
    // from the first character after the character 127.
    std::vector<std::uint16_t> starts;
    // Entry numbers 1 to min(count, 255) in ascending order of their keys
    // (entries with equal keys keep their list order).
    std::vector<int> sorted;
    // The length of the longest entry, tabs expanded to the next multiple
    // of 8 columns.
    int width = 0;

    int count() const { return static_cast<int>(starts.size()); }
};

// The number of entries that take part in the sorted order.
inline constexpr std::size_t kSortedEntries = 255;
// The characters of an entry that make its sort key.
inline constexpr std::size_t kSortKeyLength = 20;

// `list` is the separator, the character 127, then the entries one after
// the other with the separator between them; a separator at the very end
// opens no further entry. At most `capacity` entries are read when given.
LoadedList LoadList(std::string_view list, std::optional<std::size_t> capacity = std::nullopt);

} // namespace installer
