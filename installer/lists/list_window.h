// The list window of the pick lists: the entries of one list, where the
// window stands in them, and the loop that draws the window and acts on
// the keys until the list ends or hands back a key it does not handle.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "installer/screen/box_record.h"

namespace installer {

// The entries of a list text, numbered from 1 (index 0 unused).
struct ListEntries {
    std::vector<std::string> texts; // as given
    std::vector<std::string> shown; // with each tab expanded to the next multiple of 8 columns
    int width = 0;                  // the widest entry, as shown
    std::vector<int> sorted;        // entry numbers (at most 255) in the order of their sort keys

    int count() const { return static_cast<int>(texts.size()) - 1; }
};

// The entries of `items`, split at `separator` by the list loader.
ListEntries load_entries(std::string_view items, std::string_view separator);

// Where the window stands: the entry on the first inside row, the inside
// row of the bar (from 1), the first character shown of each entry (from
// 1) and the letters typed so far.
struct WindowState {
    int top = 1;
    int bar = 1;
    int offset = 1;
    std::string prefix;
};

enum class WindowEnd { enter, esc, key };

struct WindowResult {
    WindowEnd end = WindowEnd::esc;
    int scan = 0; // the scan code handed back with WindowEnd::key
};

// Runs the window in the box `handle` over `entries`, starting from
// `state` (its bar on the selected entry), until Enter, Esc or an extended
// key the window does not handle. `state` is left as the window ended.
WindowResult RunListWindow(int handle, const ListEntries& entries, WindowState& state);

// The attribute of the bar: black on light grey, or grey on black when the
// boxes are drawn on light grey.
std::uint8_t bar_attribute();

} // namespace installer
