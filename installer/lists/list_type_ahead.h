// The type-ahead search of the pick lists: the letters typed so far are
// looked up in the entries in the order of their sort keys, each entry
// trimmed and upper-cased and compared over the length of the letters.
#pragma once

#include <string_view>

#include "installer/lists/list_window.h"

namespace installer {

struct TypeAheadMatch {
    int entry = 0;     // the entry found, 0 for none
    bool only = false; // the next entry in sorted order does not begin with the letters
};

// The first entry in sorted order that begins with `prefix` (upper case):
// from the first entry for a single letter, else from the place of
// `current` in that order (the entry the shorter prefix found). The search
// stops at the first entry that sorts after the letters.
TypeAheadMatch find_prefix(const ListEntries& entries, std::string_view prefix, int current);

// Walking back in sorted order from the place of `current`, the first
// entry that does not sort below `prefix`; the first entry of the order
// when none sorts below. 0 when `current` has no place in the order.
int first_not_below(const ListEntries& entries, std::string_view prefix, int current);

} // namespace installer
