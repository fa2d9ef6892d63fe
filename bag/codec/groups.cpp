// Data groups, run groups, hexadecimal digits and the tables of an offset.
#include "bag/codec/groups.h"

#include <cstdint>

namespace bag {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The character isn't checked: 'a' gives 42 and codes below 48 go negative, so decode_run cuts the
// combined value to eight bits.
int hex_digit_value(unsigned char c) { return c < 'A' ? c - 48 : c - 55; }

} // namespace

std::array<char, 2> hex_byte(unsigned char byte)
{
    return {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
}

std::array<char, 4> encode_group(std::array<unsigned char, 3> b, int offset)
{
    // Bytes 4D 61 6E split into 19, 22, 5 and 46, which at offset 48 become "CF5^".
    const int s0 = b[0] >> 2;
    const int s1 = ((b[0] & 3) << 4) | (b[1] >> 4);
    const int s2 = ((b[1] & 15) << 2) | (b[2] >> 6);
    const int s3 = b[2] & 63;
    return {static_cast<char>(offset + s0), static_cast<char>(offset + s1),
            static_cast<char>(offset + s2), static_cast<char>(offset + s3)};
}

std::array<unsigned char, 3> decode_group(std::string_view chars, int offset)
{
    int s[4];
    for (std::size_t k = 0; k < 4; ++k)
        s[k] = (static_cast<unsigned char>(chars[k]) - offset) & 255;
    // The masks and shifts use only the low six bits of each value, in agreement with
    // group_values: a blank at offset 48 wraps to 240 and counts as 48.
    return {static_cast<unsigned char>(((s[0] << 2) | ((s[1] & 48) >> 4)) & 255),
            static_cast<unsigned char>(((s[1] << 4) | ((s[2] & 60) >> 2)) & 255),
            static_cast<unsigned char>(((s[2] << 6) | (s[3] & 63)) & 255)};
}

std::array<char, 4> encode_run(unsigned char byte, std::size_t count)
{
    auto hex = hex_byte(byte);
    // The count isn't checked here; 5 gives '!' and 96 gives '|'.
    return {static_cast<char>(kRunMark), hex[0], hex[1],
            static_cast<char>(static_cast<int>(count) + kRunCountBias)};
}

Run decode_run(std::string_view chars)
{
    const auto hi = static_cast<unsigned char>(chars[1]);
    const auto lo = static_cast<unsigned char>(chars[2]);
    const int count = static_cast<std::int8_t>(static_cast<unsigned char>(chars[3])) - kRunCountBias;
    Run run;
    run.byte = static_cast<unsigned char>((hex_digit_value(hi) * 16 + hex_digit_value(lo)) & 255);
    // Clamped before the cast, since a negative count would turn into a huge size: code 200 reads
    // as -56, giving -84 and so one byte.
    run.count = count < 1 ? 1 : static_cast<std::size_t>(count);
    return run;
}

std::array<char, 64> group_alphabet(int offset)
{
    std::array<char, 64> alphabet {};
    // At offset 59 the last character is 'z', just below the run mark.
    for (int v = 0; v < 64; ++v)
        alphabet[static_cast<std::size_t>(v)] = static_cast<char>(offset + v);
    return alphabet;
}

std::array<unsigned char, 256> group_values(int offset)
{
    std::array<unsigned char, 256> values {};
    // Masking a negative difference still gives the remainder modulo 64, so all 256 codes get a
    // value below 64.
    for (int c = 0; c < 256; ++c)
        values[static_cast<std::size_t>(c)] = static_cast<unsigned char>((c - offset) & 63);
    return values;
}

} // namespace bag
