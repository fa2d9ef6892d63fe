// Building the group tables of an offset.
#include "group_tables.h"

#include <memory>

#include "groups.h"

namespace bag {

const EncodeTable& encode_table(int offset)
{
    // The tools are single-threaded; a thread of its own per table keeps
    // tests and benchmarks that run codecs side by side safe all the same.
    thread_local std::unique_ptr<EncodeTable> table;
    thread_local int table_offset = -1;
    if (!table || table_offset != offset) {
        if (!table)
            table = std::make_unique<EncodeTable>();
        const std::array<char, 64> alphabet = group_alphabet(offset);
        for (unsigned v = 0; v < 4096; ++v) {
            const char pair[2] = {alphabet[v >> 6], alphabet[v & 63]};
            std::memcpy(&table->pairs[v], pair, 2);
        }
        table_offset = offset;
    }
    return *table;
}

DecodeTable::DecodeTable(int offset)
{
    const std::array<unsigned char, 256> values = group_values(offset);
    for (unsigned c = 0; c < 256; ++c) {
        const std::uint32_t v = values[c];
        shifted[0][c] = v << 18;
        shifted[1][c] = v << 12;
        shifted[2][c] = v << 6;
        shifted[3][c] = v;
        if (c == kRunMark || is_tail(static_cast<unsigned char>(c)))
            shifted[0][c] |= kSpecial;
    }
}

} // namespace bag
