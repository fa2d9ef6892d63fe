// The vector form of plain data groups: a character's value is its code
// minus the offset (its low six bits); two multiply-adds put each group's
// four values together into 24 bits, and a byte shuffle packs the groups'
// bytes in memory order. A group start is special when its code lies
// between the run mark and DEL.
//
// Whole data lines go faster still: when no byte that ends or changes a
// line is among the offset's 64 characters (so for every offset a key
// gives), a line is plain exactly when each of its characters minus the
// offset is below 64, one test of the line's values, which then are the
// groups' 6-bit values as they stand.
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

// Sixteen 6-bit values, four groups, as their twelve bytes at the front.
__attribute__((target("ssse3"))) inline __m128i values_to_bytes(__m128i v)
{
    const __m128i bits = _mm_madd_epi16(_mm_maddubs_epi16(v, _mm_set1_epi32(kPairs)), _mm_set1_epi32(kQuads));
    return _mm_shuffle_epi8(bits, _mm_setr_epi8(BAG_PACK));
}

// The same for 32 values, eight groups, as 24 bytes at the front.
__attribute__((target("avx2"))) inline __m256i values_to_bytes(__m256i v)
{
    const __m256i bits =
        _mm256_madd_epi16(_mm256_maddubs_epi16(v, _mm256_set1_epi32(kPairs)), _mm256_set1_epi32(kQuads));
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bits, _mm256_setr_epi8(BAG_PACK, BAG_PACK)),
                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

__attribute__((target("ssse3"))) inline __m128i groups16(__m128i c, __m128i offset, __m128i& special)
{
    const __m128i above = _mm_sub_epi8(c, _mm_set1_epi8(static_cast<char>(kRunMark)));
    const __m128i is_special =
        _mm_cmpeq_epi8(_mm_min_epu8(above, _mm_set1_epi8(kTailNone - kRunMark)), above);
    special = _mm_or_si128(special, _mm_and_si128(is_special, _mm_set1_epi32(0xff)));
    return values_to_bytes(_mm_and_si128(_mm_sub_epi8(c, offset), _mm_set1_epi8(0x3f)));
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
    __m256i seen = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 32 <= n; i += 32, out += 24) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i above = _mm256_sub_epi8(c, mark);
        seen = _mm256_or_si256(
            seen, _mm256_and_si256(starts, _mm256_cmpeq_epi8(_mm256_min_epu8(above, span), above)));
        const __m256i v = _mm256_and_si256(_mm256_sub_epi8(c, add), six_bits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), values_to_bytes(v));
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

// True when no byte that ends or changes a data line (LF, CR, Ctrl-Z, the
// run mark, a tail) is one of the offset's 64 characters.
constexpr bool alphabet_is_clean(unsigned char offset)
{
    constexpr unsigned char kCtrlZ = 0x1a;
    return offset > kCtrlZ && offset + kLineChars <= kRunMark;
}

// True when the line's 64 characters are followed by CR LF.
inline bool ends_with_cr_lf(const unsigned char* line)
{
    return line[kLineChars] == '\r' && line[kLineChars + 1] == '\n';
}

__attribute__((target("ssse3"))) std::size_t lines_ssse3(const unsigned char* lines, std::size_t count,
                                                         unsigned char offset, unsigned char* out)
{
    const __m128i add = _mm_set1_epi8(static_cast<char>(offset));
    std::size_t k = 0;
    for (const unsigned char* p = lines; k < count; ++k, p += kDataLineStride, out += 48) {
        __m128i v[4];
        for (int j = 0; j < 4; ++j)
            v[j] = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j)), add);
        // A value of 64 or more sets bit 7 or 6; doubling brings bit 6 up.
        const __m128i all = _mm_or_si128(_mm_or_si128(v[0], v[1]), _mm_or_si128(v[2], v[3]));
        if (_mm_movemask_epi8(_mm_or_si128(all, _mm_add_epi8(all, all))) != 0 || !ends_with_cr_lf(p))
            break;
        for (int j = 0; j < 4; ++j)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 12 * j), values_to_bytes(v[j]));
    }
    return k;
}

__attribute__((target("avx2"))) std::size_t lines_avx2(const unsigned char* lines, std::size_t count,
                                                       unsigned char offset, unsigned char* out)
{
    const __m256i add = _mm256_set1_epi8(static_cast<char>(offset));
    const __m256i high_bits = _mm256_set1_epi8(static_cast<char>(0xc0));
    std::size_t k = 0;
    for (const unsigned char* p = lines; k < count; ++k, p += kDataLineStride, out += 48) {
        const __m256i v0 = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), add);
        const __m256i v1 = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), add);
        if (!_mm256_testz_si256(_mm256_or_si256(v0, v1), high_bits) || !ends_with_cr_lf(p))
            break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), values_to_bytes(v0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 24), values_to_bytes(v1));
    }
    return k;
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

bool decodes_lines_vector(CodecPath path, unsigned char offset)
{
    return path != CodecPath::plain && alphabet_is_clean(offset);
}

std::size_t decode_lines_vector(CodecPath path, const unsigned char* lines, std::size_t count,
                                unsigned char offset, unsigned char* out)
{
    if (!decodes_lines_vector(path, offset))
        return 0;
    switch (path) {
    case CodecPath::avx2: return lines_avx2(lines, count, offset, out);
    case CodecPath::ssse3: return lines_ssse3(lines, count, offset, out);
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

bool decodes_lines_vector(CodecPath, unsigned char) { return false; }

std::size_t decode_lines_vector(CodecPath, const unsigned char*, std::size_t, unsigned char, unsigned char*)
{
    return 0;
}

#endif

} // namespace bag
