// The vector form of data groups: twelve bytes are spread over four 32-bit
// lanes, each lane's four 6-bit values are cut out with two masks and two
// multiplications, and the offset is added to all sixteen at once.
#include "encode_vector.h"

#include <cstring>

#include "groups.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BAG_VECTOR_ENCODER 1
#endif

namespace bag {

#if defined(BAG_VECTOR_ENCODER)

namespace {

constexpr std::size_t kGroupsPerLine = kLineChars / kGroupChars;

__attribute__((target("ssse3"))) std::size_t encode_ssse3(const unsigned char* in, std::size_t n,
                                                          int offset, std::string_view line_end,
                                                          std::size_t& groups_left, char*& out)
{
    // Lane g holds bytes b1 b0 b2 b1 of group g, so that b0 b1 and b1 b2
    // are 16-bit halves: s0 and s2 come from the top of their half (mask,
    // then the high word of a product), s1 and s3 from its bottom (mask,
    // then the low word of a product), each landing in its own byte.
    const __m128i spread = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i top_mask = _mm_set1_epi32(0x0fc0fc00);
    const __m128i top_shift = _mm_set1_epi32(0x04000040);
    const __m128i bottom_mask = _mm_set1_epi32(0x003f03f0);
    const __m128i bottom_shift = _mm_set1_epi32(0x01000010);
    const __m128i add = _mm_set1_epi8(static_cast<char>(offset));
    std::size_t done = 0;
    std::size_t left = groups_left;
    char* at = out;
    while (n - done >= 17 && left % 4 == 0) {
        const unsigned char* p = in + done;
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
        // Bit i: byte i equals byte i + 1. A group starting at 3g has four
        // equal bytes when bits 3g, 3g + 1 and 3g + 2 are all set.
        const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, next)));
        if ((same & (same >> 1) & (same >> 2) & 0x249u) != 0)
            break;
        const __m128i lanes = _mm_shuffle_epi8(bytes, spread);
        const __m128i top = _mm_mulhi_epu16(_mm_and_si128(lanes, top_mask), top_shift);
        const __m128i bottom = _mm_mullo_epi16(_mm_and_si128(lanes, bottom_mask), bottom_shift);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi8(_mm_or_si128(top, bottom), add));
        at += 16;
        done += 12;
        left -= 4;
        if (left == 0) {
            std::memcpy(at, line_end.data(), line_end.size());
            at += line_end.size();
            left = kGroupsPerLine;
        }
    }
    groups_left = left;
    out = at;
    return done;
}

} // namespace

bool vector_groups_available()
{
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3;
}

std::size_t encode_groups_vector(const unsigned char* in, std::size_t n, int offset,
                                 std::string_view line_end, std::size_t& groups_left, char*& out)
{
    return vector_groups_available() ? encode_ssse3(in, n, offset, line_end, groups_left, out) : 0;
}

#else

bool vector_groups_available() { return false; }

std::size_t encode_groups_vector(const unsigned char*, std::size_t, int, std::string_view,
                                 std::size_t&, char*&)
{
    return 0;
}

#endif

} // namespace bag
