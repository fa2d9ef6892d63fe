// Telling from the end of a mailbag file whether its last bag was cut
// short, as a writer killed part way leaves it: no "<END OF BAG>" line
// after its last "<START OF BAG>" line.
#pragma once

#include <string>

namespace bag {

// How much of the file's end is read: a bag that ends well has its
// "<END OF BAG>" line last, so the end alone tells.
inline constexpr std::size_t kBagTailSize = std::size_t{1} << 16;

// What the end of a mailbag file tells.
struct BagTail {
    // The file holds bags and the last one has no end: the last marker line
    // in its final kBagTailSize bytes is "<START OF BAG>", or, in a file
    // longer than that with no marker there, the file ends as a section's
    // data cut short do (inside a line, or after a whole data line).
    bool last_bag_cut = false;
    // The file's last line has no line end, so that what is appended
    // would continue that line unless a line end comes first.
    bool ends_inside_line = false;
};

// Reads the end of the file at `path`, before any Ctrl-Z bytes that end
// it; a file that cannot be read or is empty tells nothing.
BagTail read_bag_tail(const std::string& path);

} // namespace bag
