// The vector form of plain data groups: a character's value is its code
// minus the offset (its low six bits); two multiply-adds put each group's
// four values together into 24 bits, and a byte shuffle packs the groups'
// bytes in memory order. A group start is special when its code lies
// between the run mark and DEL.
#include "bag/codec/decode_vector.h"

#include <cstring>

#include "bag/codec/groups.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BAG_VECTOR_DECODER 1
#endif

namespace bag {

#if defined(BAG_VECTOR_DECODER)

namespace {

// v0 * 64 + v1 and v2 * 64 + v3 as 16-bit halves, then the first half
// times 4096 plus the second: b0 b1 b2 in the lane's bits 23 to 0.
constexpr int kPairs = 0x01400140;
constexpr int kQuads = 0x00011000;
// Each lane's three bytes, highest first, packed to the front of a half.
#define BAG_PACK 2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1

__attribute__((target("ssse3"))) inline __m128i groups16(__m128i c, __m128i offset, __m128i& special)
{
    const __m128i above = _mm_sub_epi8(c, _mm_set1_epi8(static_cast<char>(kRunMark)));
    const __m128i is_special =
        _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(kTailNone - kRunMark)), above);
    special = _mm_or_si128(special, _mm_and_si128(is_special, _mm_set1_epi32(0xff)));
    const __m128i v = _mm_and_si128(_mm_sub_epi8(c, offset), _mm_set1_epi8(0x3f));
    const __m128i bits = _mm_madd_epi16(_mm_maddubs_epi16(v, _mm_set1_epi32(kPairs)), _mm_set1_epi32(kQuads));
    return _mm_shuffle_epi8(bits, _mm_setr_epi8(BAG_PACK));
}

__attribute__((target("ssse3"))) std::size_t decode_ssse3(const unsigned char* s, std::size_t n,
                                                          unsigned char offset, unsigned char* out,
                                                          bool& special)
{
    const __m128i add = _mm_set1_epi8(static_cast<char>(offset));
    __m128i seen = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16, out += 12) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), groups16(c, add, seen));
    }
    special = _mm_movemask_epi8(seen) != 0;
    return i;
}

__attribute__((target("avx2"))) std::size_t decode_avx2(const unsigned char* s, std::size_t n,
                                                        unsigned char offset, unsigned char* out,
                                                        bool& special)
{
    const __m256i add = _mm256_set1_epi8(static_cast<char>(offset));
    const __m256i mark = _mm256_set1_epi8(static_cast<char>(kRunMark));
    const __m256i span = _mm256_set1_epi8(kTailNone - kRunMark);
    const __m256i starts = _mm256_set1_epi32(0xff);
    const __m256i six_bits = _mm256_set1_epi8(0x3f);
    const __m256i pairs = _mm256_set1_epi32(kPairs);
    const __m256i quads = _mm256_set1_epi32(kQuads);
    const __m256i pack = _mm256_setr_epi8(BAG_PACK, BAG_PACK);
    const __m256i join = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    __m256i seen = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32, out += 24) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i above = _mm256_sub_epi8(c, mark);
        seen = _mm256_or_si256(
            seen, _mm256_and_si256(starts, _mm256_cmpeq_epi8(_mm256_min_epu8(above, span), above)));
        const __m256i v = _mm256_and_si256(_mm256_sub_epi8(c, add), six_bits);
        const __m256i bits = _mm256_madd_epi16(_mm256_maddubs_epi16(v, pairs), quads);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bits, pack), join);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
    }
    __m128i seen16 = _mm_or_si128(_mm256_castsi256_si128(seen), _mm256_extracti128_si256(seen, 1));
    if (i + 16 <= n) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), groups16(c, _mm256_castsi256_si128(add), seen16));
        i += 16;
    }
    special = _mm_movemask_epi8(seen16) != 0;
    return i;
}

#undef BAG_PACK

} // namespace

std::size_t decode_groups_vector(CodecPath path, const unsigned char* s, std::size_t n,
                                 unsigned char offset, unsigned char* out, bool& special)
{
    special = false;
    switch (path) {
    case CodecPath::avx2: return decode_avx2(s, n, offset, out, special);
    case CodecPath::ssse3: return decode_ssse3(s, n, offset, out, special);
    case CodecPath::plain: break;
    }
    return 0;
}

#else

std::size_t decode_groups_vector(CodecPath, const unsigned char*, std::size_t, unsigned char,
                                 unsigned char*, bool& special)
{
    special = false;
    return 0;
}

#endif

} // namespace bag
