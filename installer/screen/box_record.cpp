// Box records in the block store, and the open-box mask.
#include "installer/screen/box_record.h"

#include <cstring>
#include <string>

#include "installer/helpers/text_helpers.h"
#include "installer/program/program.h"
#include "installer/shared/common_fields.h"

namespace installer {

namespace {

// After the cells: four rectangle words, two cursor words, the shadow flag.
constexpr int kTrailerWords = 7;

// The field's number as two bytes, low byte first, so that bit h of
// BitFlag's counting is the bit of handle h.
std::string mask_bits()
{
    const auto mask = static_cast<std::uint16_t>(common_data().number(field::kOpenBoxes));
    return std::string {static_cast<char>(mask & 0xFF), static_cast<char>(mask >> 8)};
}

void put_mask_bits(const std::string& bits)
{
    const auto low = static_cast<std::uint8_t>(bits[0]);
    const auto high = static_cast<std::uint8_t>(bits[1]);
    common_data().put_number(field::kOpenBoxes, static_cast<std::int16_t>(low | (high << 8)));
}

} // namespace

BoxRecord::BoxRecord(const CellRect& saved, bool shadow)
{
    const int n = saved.rows() * saved.columns();
    words_.assign(static_cast<std::size_t>(n + 1 + kTrailerWords), 0);
    words_[0] = static_cast<std::int16_t>(n);
    set(1, saved.top);
    set(2, saved.left);
    set(3, saved.bottom);
    set(4, saved.right);
    set(7, shadow ? 1 : 0);
}

std::optional<BoxRecord> BoxRecord::from_words(std::vector<std::int16_t> words)
{
    if (words.size() < 1 + kTrailerWords || words[0] < 0 ||
        static_cast<std::size_t>(words[0]) + 1 + kTrailerWords != words.size())
        return std::nullopt;
    return BoxRecord(std::move(words));
}

std::optional<BoxRecord> BoxRecord::load(int handle)
{
    const auto block = block_store().info(handle);
    if (!block || block->size() % 2 != 0)
        return std::nullopt;
    std::vector<std::int16_t> words(block->size() / 2);
    std::memcpy(words.data(), block->data(), block->size());
    return from_words(std::move(words));
}

int BoxRecord::store() const { return block_store().store_block(block_of(words_)); }

void BoxRecord::save(int handle) const { block_store().overwrite(handle, block_of(words_)); }

CellRect BoxRecord::saved() const { return CellRect {at(1), at(2), at(3), at(4)}; }

void BoxRecord::set_cursor(int row, int column)
{
    set(5, row);
    set(6, column);
}

bool BoxRecord::holds_no_box() const
{
    const CellRect r = saved();
    return r.top == 0 && r.left == 0 && r.bottom == 0 && r.right == 0;
}

CellRect BoxRecord::inside() const
{
    const CellRect r = saved();
    const int s = shadow() ? 1 : 0;
    return CellRect {r.top + 1, r.left + 1, r.bottom - 1 - s, r.right - 1 - 2 * s};
}

bool box_is_open(int handle)
{
    std::string bits = mask_bits();
    return BitFlag(bits, handle, BitOp::test) == 1;
}

void mark_box_open(int handle, bool open)
{
    std::string bits = mask_bits();
    BitFlag(bits, handle, open ? BitOp::set : BitOp::clear);
    put_mask_bits(bits);
}

std::vector<int> open_box_handles()
{
    std::vector<int> handles;
    for (int h = 1; h <= BlockStore::kSlots; ++h)
        if (box_is_open(h))
            handles.push_back(h);
    return handles;
}

void clear_open_boxes() { common_data().put_number(field::kOpenBoxes, 0); }

} // namespace installer
