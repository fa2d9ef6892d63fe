// The in-memory tables of the message service: the two index tables, the
// text pool that keeps texts already read, and the message cache file that
// supplies all three at start.
//
// An index table holds in entry 0 the byte offset of its module's index in
// the message file, then the index words (a position and a length for each
// message in turn) and two entries of 0. A positive position refers to the
// message file; a negative position -p means the text is in the pool at
// byte offset p.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace installer {

using IndexTable = std::vector<std::int16_t>;

// Where a message is, as its index table says.
struct MessageEntry {
    std::int16_t position = 0;
    std::int16_t length = 0;
    // A message whose position or length is 0 (or whose length is negative,
    // which no message file holds) does not exist.
    bool exists() const { return position != 0 && length > 0; }
};

// The entry of message `number`; a number whose entries lie beyond the
// table (or below 1) gives an entry that does not exist.
MessageEntry find_entry(const IndexTable& table, int number);

// Records that message `number` now lives in the pool at `offset`.
void mark_pooled(IndexTable& table, int number, int offset);

// The index table of a module as read from the message file: the index
// offset, then the words of the index bytes. A message whose position in
// the file is negative does not exist.
IndexTable index_table_from(std::int16_t offset, std::string_view index_bytes);

// The text pool: 2 x (upper bound + 1) bytes whose first word (the fill
// mark) is the offset of the first free byte.
class TextPool {
public:
    static constexpr int kUpperBound = 2500;

    explicit TextPool(int upper_bound = kUpperBound);

    // A pool as stored in a cache section. Nothing when the bytes cannot be
    // one: an odd or too short size, or a fill mark outside the pool.
    static std::optional<TextPool> from_bytes(std::string_view bytes);

    int upper_bound() const { return static_cast<int>(bytes_.size() / 2) - 1; }
    std::int16_t fill_mark() const;

    // Copies `text` to the fill mark when at least one byte more than it
    // needs is free, and gives the offset it was put at.
    std::optional<int> add(std::string_view text);

    // `length` bytes from `offset`. Bytes that would lie outside the pool
    // are left as blanks, so a damaged table never reads past it.
    std::string text_at(int offset, int length) const;

    std::vector<std::uint8_t>& bytes() { return bytes_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

// The three tables taken from a message cache file.
struct CachedTables {
    IndexTable index1;
    IndexTable index2;
    TextPool pool;
};

// The most of a cache file that is read.
inline constexpr std::size_t kMaxCacheBytes = 20000;

// Takes the three sections (a 16-bit length L, then L bytes) of a cache
// file's first kMaxCacheBytes bytes. Nothing when they do not fit in what
// was read or do not make the tables (among them a pooled text that is not
// wholly below the pool's fill mark), so that a damaged cache is passed
// over like a missing one.
std::optional<CachedTables> read_cache(std::string_view bytes);

// Little-endian 16-bit word of a byte string.
std::int16_t le_word(std::string_view bytes, std::size_t offset);

} // namespace installer
