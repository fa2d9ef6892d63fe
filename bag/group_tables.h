// Lookup tables for the data groups of one character offset.
//
// The encoder takes three bytes as two 12-bit halves and looks up the two
// characters of each half at once; the decoder looks up each character's
// 6-bit value already shifted into its place among the group's 24 bits.
// The decoder's table for a group's first character also marks the
// characters that change the meaning of a group start (the run mark and the
// tail characters), so that a line of plain data groups is told from the
// rest with one test per line.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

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

struct DecodeTable {
    // shifted[k][c]: the value of character c at place k of a group,
    // shifted to bits 18, 12, 6 or 0. shifted[0] also carries kSpecial for
    // the run mark and the tail characters.
    std::array<std::array<std::uint32_t, 256>, 4> shifted;

    static constexpr std::uint32_t kSpecial = std::uint32_t {1} << 31;

    explicit DecodeTable(int offset);

    // The 24 bits of the group at s, with kSpecial when s[0] is special.
    std::uint32_t bits(const unsigned char* s) const
    {
        return shifted[0][s[0]] | shifted[1][s[1]] | shifted[2][s[2]] | shifted[3][s[3]];
    }
};

} // namespace bag
