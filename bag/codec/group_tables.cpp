// Building the group tables of an offset.
#include "bag/codec/group_tables.h"

#include <memory>

#include "bag/codec/groups.h"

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
    : pairs(std::make_unique<std::array<std::uint16_t, 65536>>()), values(group_values(offset))
{
    for (unsigned first = 0; first < 256; ++first) {
        const bool special = first == kRunMark || is_tail(static_cast<unsigned char>(first));
        for (unsigned second = 0; second < 256; ++second) {
            const unsigned char chars[2] = {static_cast<unsigned char>(first),
                                            static_cast<unsigned char>(second)};
            (*pairs)[pair_at(chars)] = static_cast<std::uint16_t>(
                (values[first] << 6) | values[second] | (special ? kSpecialPair : 0));
        }
    }
}

} // namespace bag
