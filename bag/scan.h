// Finding the first of a few byte values in a span, eight bytes at a time.
//
// The stream layer looks for the characters that end or change a text line
// (LF, CR, Ctrl-Z) in every byte it reads; a test per byte would cost more
// than the copy itself. A word of eight bytes is tested at once: a byte
// equal to the value becomes zero after an exclusive or, and the usual
// borrow trick marks the zero bytes. A borrow can only mark bytes above a
// true zero byte, so the lowest mark on a little-endian machine is always a
// real match; other machines take the bytes one by one.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bag {

namespace scan_detail {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// The high bit of every byte of `word` that equals `value`, possibly also of
// bytes above such a byte.
inline std::uint64_t marks(std::uint64_t word, std::uint64_t value)
{
    const std::uint64_t x = word ^ (value * kOnes);
    return (x - kOnes) & ~x & kHighs;
}

inline std::uint64_t load(const unsigned char* p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

} // namespace scan_detail

// The index of the first byte of p[0..n) equal to a, b or c, or n.
inline std::size_t find_first_of3(const unsigned char* p, std::size_t n, unsigned char a,
                                  unsigned char b, unsigned char c)
{
    using namespace scan_detail;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= n; i += 8) {
            const std::uint64_t w = load(p + i);
            const std::uint64_t m = marks(w, a) | marks(w, b) | marks(w, c);
            if (m != 0)
                return i + static_cast<std::size_t>(std::countr_zero(m)) / 8;
        }
    }
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c)
            return i;
    }
    return n;
}

// The index of the first byte of p[0..n) equal to a or b, or n.
inline std::size_t find_first_of2(const unsigned char* p, std::size_t n, unsigned char a,
                                  unsigned char b)
{
    return find_first_of3(p, n, a, b, b);
}

} // namespace bag
