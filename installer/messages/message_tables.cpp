// Index tables, the text pool and the message cache file.
#include "installer/messages/message_tables.h"

#include <algorithm>

namespace installer {

namespace {

// Index tables need entry 0; a pool needs its fill mark.
constexpr std::size_t kMinTableBytes = 2;

std::optional<std::string_view> next_section(std::string_view bytes, std::size_t& at)
{
    if (bytes.size() - at < 2)
        return std::nullopt;
    const int length = le_word(bytes, at);
    at += 2;
    if (length < static_cast<int>(kMinTableBytes) || length % 2 != 0 ||
        static_cast<std::size_t>(length) > bytes.size() - at)
        return std::nullopt;
    std::string_view section = bytes.substr(at, static_cast<std::size_t>(length));
    at += static_cast<std::size_t>(length);
    return section;
}

IndexTable words_of(std::string_view bytes)
{
    IndexTable table;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        table.push_back(le_word(bytes, i));
    return table;
}

// Whether every message that `table` places in the pool lies in its
// filled part. Texts pooled later go to the fill mark, so a text beyond it
// would change under the program's hands.
bool pooled_texts_filled(const IndexTable& table, const TextPool& pool)
{
    for (std::size_t i = 1; i + 1 < table.size(); i += 2) {
        const MessageEntry entry {table[i], table[i + 1]};
        if (entry.exists() && entry.position < 0 &&
            (-entry.position < static_cast<int>(kMinTableBytes) || -entry.position + entry.length > pool.fill_mark()))
            return false;
    }
    return true;
}

} // namespace

std::int16_t le_word(std::string_view bytes, std::size_t offset)
{
    const auto lo = static_cast<unsigned char>(bytes[offset]);
    const auto hi = static_cast<unsigned char>(bytes[offset + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | hi << 8));
}

MessageEntry find_entry(const IndexTable& table, int number)
{
    if (number < 1 || static_cast<std::size_t>(2 * number) >= table.size())
        return {};
    return {table[static_cast<std::size_t>(2 * number - 1)], table[static_cast<std::size_t>(2 * number)]};
}

void mark_pooled(IndexTable& table, int number, int offset)
{
    if (number >= 1 && static_cast<std::size_t>(2 * number) < table.size())
        table[static_cast<std::size_t>(2 * number - 1)] = static_cast<std::int16_t>(-offset);
}

IndexTable index_table_from(std::int16_t offset, std::string_view index_bytes)
{
    IndexTable table {offset};
    const IndexTable words = words_of(index_bytes);
    table.insert(table.end(), words.begin(), words.end());
    table.insert(table.end(), {0, 0});
    // A negative position points into the text pool, which only the tables
    // in memory and the cache made of them can do; in a file it is damage,
    // and the message is taken as missing rather than read from the pool.
    for (std::size_t i = 1; i < table.size(); i += 2)
        if (table[i] < 0)
            table[i] = 0;
    return table;
}

TextPool::TextPool(int upper_bound) : bytes_(2 * static_cast<std::size_t>(std::max(upper_bound, 0) + 1), 0)
{
    bytes_[0] = 2;
}

std::optional<TextPool> TextPool::from_bytes(std::string_view bytes)
{
    if (bytes.size() < kMinTableBytes || bytes.size() % 2 != 0)
        return std::nullopt;
    const int fill = le_word(bytes, 0);
    if (fill < 2 || static_cast<std::size_t>(fill) > bytes.size())
        return std::nullopt;
    TextPool pool(static_cast<int>(bytes.size() / 2) - 1);
    std::copy(bytes.begin(), bytes.end(), pool.bytes_.begin());
    return pool;
}

std::int16_t TextPool::fill_mark() const
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes_[0] | bytes_[1] << 8));
}

std::optional<int> TextPool::add(std::string_view text)
{
    const int fill = fill_mark();
    // The room rule of the pool: 2 x upper bound - fill mark + 1 >= N, that
    // is at least N + 1 free bytes.
    if (2L * upper_bound() - fill + 1 < static_cast<long>(text.size()))
        return std::nullopt;
    std::copy(text.begin(), text.end(), bytes_.begin() + fill);
    const auto next = static_cast<std::uint16_t>(fill + static_cast<int>(text.size()));
    bytes_[0] = static_cast<std::uint8_t>(next & 0xFF);
    bytes_[1] = static_cast<std::uint8_t>(next >> 8);
    return fill;
}

std::string TextPool::text_at(int offset, int length) const
{
    std::string text(static_cast<std::size_t>(std::max(length, 0)), ' ');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const long at = static_cast<long>(offset) + static_cast<long>(i);
        if (at >= 0 && static_cast<std::size_t>(at) < bytes_.size())
            text[i] = static_cast<char>(bytes_[static_cast<std::size_t>(at)]);
    }
    return text;
}

std::optional<CachedTables> read_cache(std::string_view bytes)
{
    bytes = bytes.substr(0, kMaxCacheBytes);
    std::size_t at = 0;
    auto first = next_section(bytes, at);
    auto second = first ? next_section(bytes, at) : std::nullopt;
    auto pool_bytes = second ? next_section(bytes, at) : std::nullopt;
    if (!pool_bytes)
        return std::nullopt;
    auto pool = TextPool::from_bytes(*pool_bytes);
    if (!pool)
        return std::nullopt;
    CachedTables tables {words_of(*first), words_of(*second), std::move(*pool)};
    if (!pooled_texts_filled(tables.index1, tables.pool) || !pooled_texts_filled(tables.index2, tables.pool))
        return std::nullopt;
    return tables;
}

} // namespace installer
