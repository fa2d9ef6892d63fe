// The four-character groups of a section's data lines.
//
// A data group carries three bytes as four 6-bit values, each written as the
// character of code offset + value (the bit layout of Base64 over 64
// consecutive character codes). A run group carries one byte repeated 5 to
// 96 times: '{', the byte as two upper-case hexadecimal digits, and the
// character of code count + 28. One tail character ends a section's data and
// tells how many bytes its last data group holds.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace bag {

inline constexpr std::size_t kGroupChars = 4;
inline constexpr std::size_t kLineChars = 64;   // 16 groups to a data line
inline constexpr std::size_t kBlockBytes = 96;  // the writer reads its file in blocks of this size

inline constexpr unsigned char kRunMark = '{';
inline constexpr int kRunCountBias = 28;
inline constexpr std::size_t kMinRun = 5;
// The longest run that one run group holds: its count character is then
// '|'. A longer count could not be read back (the reader takes the count
// character as a signed 8-bit value), so longer runs are split.
inline constexpr std::size_t kMaxRun = 96;
// The most bytes a reader takes from one run group: count character 127.
inline constexpr std::size_t kMaxRunRead = 127 - kRunCountBias;

// Tail characters: the last data group holds all three of its bytes, one,
// two, or (read only) none of them.
inline constexpr unsigned char kTailWhole = '|';
inline constexpr unsigned char kTailOne = '}';
inline constexpr unsigned char kTailTwo = '~';
inline constexpr unsigned char kTailNone = 127;

inline constexpr bool is_tail(unsigned char c) { return c >= kTailWhole && c <= kTailNone; }

// The tail character after a last data group that holds m of its bytes
// (0 standing for a group that is complete or absent).
inline constexpr unsigned char tail_for(int m) { return static_cast<unsigned char>(kTailWhole + m); }

// How many bytes of the last data group a tail character keeps.
inline constexpr std::size_t tail_keeps(unsigned char tail)
{
    switch (tail) {
    case kTailOne: return 1;
    case kTailTwo: return 2;
    case kTailNone: return 0;
    default: return 3;
    }
}

// Two upper-case hexadecimal digits, high digit first.
std::array<char, 2> hex_byte(unsigned char byte);

// The four characters of a data group.
std::array<char, 4> encode_group(std::array<unsigned char, 3> bytes, int offset);

// The three bytes of a data group of four characters; each value is taken as
// the character's code minus the offset, modulo 256.
std::array<unsigned char, 3> decode_group(std::string_view chars, int offset);

// The four characters of a run group for `count` (5 to 96) copies of `byte`.
std::array<char, 4> encode_run(unsigned char byte, std::size_t count);

struct Run {
    unsigned char byte = 0;
    std::size_t count = 0;
};

// The run of a run group of four characters (the first being '{'). A digit
// character below 'A' counts as its code minus 48, any other as its code
// minus 55; the count is the fourth character as a signed 8-bit value minus
// 28, and a count below 1 gives one byte.
Run decode_run(std::string_view chars);

// The 64 characters of the data groups for an offset, value by value.
std::array<char, 64> group_alphabet(int offset);

// For each character code, the 6-bit value that it stands for at an offset:
// (code - offset) mod 64, since a data group uses only the low six bits.
std::array<unsigned char, 256> group_values(int offset);

} // namespace bag
