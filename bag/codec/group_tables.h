// Lookup tables for the data groups of one character offset.
//
// The encoder takes three bytes as two 12-bit halves and looks up the two
// characters of each half at once; the decoder takes a group's four
// characters as two pairs and looks up the 12 bits of each pair (where the
// processor has no vector unit for it, and for the groups of a line beyond
// its last sixteen characters). The table of pairs also marks the pairs
// whose first character changes the meaning of a group start (the run mark
// and the tail characters), so that a line of plain data groups is told
// from the rest with one test per line.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace bag {

struct EncodeTable {
    // For every 12-bit value the two characters of its 6-bit halves, high
    // half first, in memory order.
    std::array<std::uint16_t, 4096> pairs;

    // Writes the four characters of the data group b0 b1 b2 at out, with a
    // single store on machines that put the lower half of a word first.
    void put_group(unsigned b0, unsigned b1, unsigned b2, char* out) const
    {
        put_bits((b0 << 16) | (b1 << 8) | b2, out);
    }

    // The same for the group's 24 bits, first byte highest.
    void put_bits(std::uint32_t v, char* out) const
    {
        if constexpr (std::endian::native == std::endian::little) {
            const std::uint32_t both = pairs[v >> 12] | (std::uint32_t {pairs[v & 4095]} << 16);
            std::memcpy(out, &both, 4);
        } else {
            std::memcpy(out, &pairs[v >> 12], 2);
            std::memcpy(out + 2, &pairs[v & 4095], 2);
        }
    }
};

// The table for an offset. The last one made is kept, since a run of a tool
// uses one offset for all its sections.
const EncodeTable& encode_table(int offset);

// The decoder's tables. Only the pairs of the 64 characters of an offset
// are ever looked up in plain data, so the part of the table of pairs in
// use stays small.
struct DecodeTable {
    // For the two characters at p as they lie in memory: their 12 bits,
    // and kSpecialPair when the first is special. On the heap: kept apart
    // from the decoder's state, which every line touches, and off the stack.
    std::unique_ptr<std::array<std::uint16_t, 65536>> pairs;
    // Each character's 6-bit value, for the careful path.
    std::array<unsigned char, 256> values;

    static constexpr std::uint16_t kSpecialPair = 0x8000;

    explicit DecodeTable(int offset);

    static std::size_t pair_at(const unsigned char* p)
    {
        std::uint16_t pair;
        std::memcpy(&pair, p, sizeof pair);
        return pair;
    }

    // The group at s as 24 bits (the first byte highest), with bit 27 set
    // when s[0] is special. The mark of the second pair is dropped: there a
    // special character is plain data.
    std::uint32_t bits(const unsigned char* s) const
    {
        const auto& table = *pairs;
        return (std::uint32_t {table[pair_at(s)]} << 12) | (table[pair_at(s + 2)] & 0xfffu);
    }
    static constexpr std::uint32_t kSpecialBits = std::uint32_t {kSpecialPair} << 12;
};

} // namespace bag
