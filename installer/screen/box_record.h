// The record of an open box as the block store keeps it: the saved screen
// cells under the box followed by the saved rectangle, the text cursor and
// the shadow flag, all 16-bit words. Also the open-box mask of common data
// field 46, one bit per box handle.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace installer {

// A rectangle of screen cells, rows and columns counted from 1, inclusive.
struct CellRect {
    int top = 0, left = 0, bottom = 0, right = 0;

    int rows() const { return bottom - top + 1; }
    int columns() const { return right - left + 1; }
};

class BoxRecord {
public:
    // A record for the cells of `saved`, all zero, cursor at (0, 0).
    BoxRecord(const CellRect& saved, bool shadow);

    // The record in `handle`'s slot, read without freeing it; nothing when
    // the slot is free or holds no box record.
    static std::optional<BoxRecord> load(int handle);
    // Puts the record into a new slot and gives its number.
    int store() const;
    // Writes the record back over the one in `handle`'s slot.
    void save(int handle) const;

    int cell_count() const { return words_.front(); }
    std::uint16_t cell(int i) const { return static_cast<std::uint16_t>(words_[static_cast<std::size_t>(1 + i)]); }
    void set_cell(int i, std::uint16_t word) { words_[static_cast<std::size_t>(1 + i)] = static_cast<std::int16_t>(word); }

    CellRect saved() const;
    int cursor_row() const { return at(5); }
    int cursor_column() const { return at(6); }
    void set_cursor(int row, int column);
    bool shadow() const { return at(7) != 0; }

    // A record whose saved rectangle is all zero stands for no box.
    bool holds_no_box() const;

    // The inside of the box: the saved rectangle less the frame and, when a
    // shadow was drawn, less the shadow.
    CellRect inside() const;

private:
    // A record of `words`; nothing when their count does not match the
    // cell count in the first word.
    static std::optional<BoxRecord> from_words(std::vector<std::int16_t> words);
    explicit BoxRecord(std::vector<std::int16_t> words) : words_(std::move(words)) {}
    // Element n + k of the trailer.
    std::int16_t at(int k) const { return words_[static_cast<std::size_t>(cell_count() + k)]; }
    void set(int k, int value) { words_[static_cast<std::size_t>(cell_count() + k)] = static_cast<std::int16_t>(value); }

    std::vector<std::int16_t> words_;
};

// The open-box mask of common data field 46.
bool box_is_open(int handle);
void mark_box_open(int handle, bool open);
// Every handle whose bit is set, lowest first.
std::vector<int> open_box_handles();
void clear_open_boxes();

} // namespace installer
