// Finding the first of a few byte values in a span, many bytes at a time.
//
// The stream layer looks for the characters that end or change a text line
// (LF, CR, Ctrl-Z) in every byte it reads; a test per byte would cost more
// than the copy itself. With g++ or clang, sixteen bytes are compared at
// once through the compilers' vector types (plain SIMD on every processor
// that has it, and ordinary code elsewhere); otherwise, and for the last
// few bytes, one byte at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bag {

#if defined(__GNUC__)
namespace scan_detail {

typedef unsigned char Bytes16 __attribute__((vector_size(16)));
typedef std::uint64_t Words2 __attribute__((vector_size(16)));

inline Bytes16 load(const unsigned char* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The lane of the first byte of v equal to a, b or c, or 16 (on a
// little-endian machine, where lane 0 is the lowest byte of words[0]).
inline std::size_t first_hit(Bytes16 v, unsigned char a, unsigned char b, unsigned char c)
{
    // Each lane is all ones where the byte matches.
    const Bytes16 hit = reinterpret_cast<Bytes16>((v == a) | (v == b) | (v == c));
    const Words2 words = reinterpret_cast<Words2>(hit);
    if (words[0] != 0)
        return static_cast<std::size_t>(std::countr_zero(words[0])) / 8;
    if (words[1] != 0)
        return 8 + static_cast<std::size_t>(std::countr_zero(words[1])) / 8;
    return 16;
}

} // namespace scan_detail
#endif

namespace scan_detail {

// The index of the first byte of p[0..n) equal to a, b or c, or n.
inline std::size_t scan_of3(const unsigned char* p, std::size_t n, unsigned char a, unsigned char b,
                            unsigned char c)
{
    std::size_t i = 0;
#if defined(__GNUC__)
    if constexpr (std::endian::native == std::endian::little) {
        // Two vectors a step while the span is long, so that a line of a
        // bag costs only a few tests.
        for (; i + 32 <= n; i += 32) {
            const Bytes16 v = load(p + i);
            const Bytes16 w = load(p + i + 16);
            const Bytes16 hit = reinterpret_cast<Bytes16>((v == a) | (v == b) | (v == c) | (w == a) |
                                                          (w == b) | (w == c));
            const Words2 words = reinterpret_cast<Words2>(hit);
            if ((words[0] | words[1]) != 0)
                break;
        }
        for (; i + 16 <= n; i += 16) {
            const std::size_t at = first_hit(load(p + i), a, b, c);
            if (at < 16)
                return i + at;
        }
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c)
            return i;
    }
    return n;
}

} // namespace scan_detail

// True when one of the 64 bytes at p equals a, b or c: the test of a whole
// data line of a bag at once, with no early way out.
inline bool any_of3_in64(const unsigned char* p, unsigned char a, unsigned char b, unsigned char c)
{
#if defined(__GNUC__)
    using namespace scan_detail;
    Bytes16 hit {};
    for (std::size_t i = 0; i < 64; i += 16) {
        const Bytes16 v = load(p + i);
        hit |= reinterpret_cast<Bytes16>((v == a) | (v == b) | (v == c));
    }
    const Words2 words = reinterpret_cast<Words2>(hit);
    return (words[0] | words[1]) != 0;
#else
    return scan_detail::scan_of3(p, 64, a, b, c) < 64;
#endif
}

// True when two bytes equal to c stand side by side in p[0..n).
inline bool has_pair_of(const unsigned char* p, std::size_t n, unsigned char c)
{
    std::size_t i = 0;
#if defined(__GNUC__)
    using namespace scan_detail;
    if (n >= 17) {
        // Each step tests the pairs that begin in sixteen places; the last
        // step overlaps the one before rather than leaving a rest.
        for (;; i += 16) {
            if (i + 17 > n)
                i = n - 17;
            const Bytes16 here = load(p + i);
            const Bytes16 next = load(p + i + 1);
            const Words2 words = reinterpret_cast<Words2>((here == c) & (next == c));
            if ((words[0] | words[1]) != 0)
                return true;
            if (i + 17 == n)
                return false;
        }
    }
#endif
    for (; i + 1 < n; ++i) {
        if (p[i] == c && p[i + 1] == c)
            return true;
    }
    return false;
}

// The index of the first byte of p[0..n) equal to a, b or c, or n.
inline std::size_t find_first_of3(const unsigned char* p, std::size_t n, unsigned char a,
                                  unsigned char b, unsigned char c)
{
    return scan_detail::scan_of3(p, n, a, b, c);
}

// Copies p[0..n) to out up to, not including, the first byte equal to a, b
// or c, and gives the number of bytes copied: that byte's index, or n.
// Each step copies sixteen bytes before it knows how many of them count,
// which spares a call per short stretch of text: p must be readable for
// `readable` bytes (at least n), and out writable for n + 15. Steps that
// would read past `readable` go a byte at a time.
inline std::size_t copy_until_of3(const unsigned char* p, std::size_t n, std::size_t readable,
                                  unsigned char* out, unsigned char a, unsigned char b, unsigned char c)
{
    std::size_t i = 0;
#if defined(__GNUC__)
    if constexpr (std::endian::native == std::endian::little) {
        using namespace scan_detail;
        for (; i < n && i + 16 <= readable; i += 16) {
            const Bytes16 v = load(p + i);
            std::memcpy(out + i, &v, sizeof v);
            const std::size_t at = first_hit(v, a, b, c);
            if (at < 16)
                return i + at < n ? i + at : n;
        }
        if (i >= n)
            return n;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] == a || p[i] == b || p[i] == c)
            return i;
        out[i] = p[i];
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
