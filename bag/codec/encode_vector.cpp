// The vector form of data groups: twelve bytes are spread over four 32-bit
// lanes, each lane's four 6-bit values are cut out with two masks and two
// multiplications, and the offset is added to all sixteen at once. The
// 256-bit form does the same for 24 bytes, twelve to each half.
#include "bag/codec/encode_vector.h"

#include <cstring>

#include "bag/codec/groups.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BAG_VECTOR_ENCODER 1
#endif

namespace bag {

#if defined(BAG_VECTOR_ENCODER)

namespace {

constexpr std::size_t kGroupsPerLine = kLineChars / kGroupChars;

// Lane g holds bytes b1 b0 b2 b1 of group g, so that b0 b1 and b1 b2 are
// 16-bit halves: s0 and s2 come from the top of their half (mask, then the
// high word of a product), s1 and s3 from its bottom (mask, then the low
// word of a product), each landing in its own byte.
#define BAG_SPREAD 1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10
constexpr int kTopMask = 0x0fc0fc00;
constexpr int kTopShift = 0x04000040;
constexpr int kBottomMask = 0x003f03f0;
constexpr int kBottomShift = 0x01000010;

// Bit i of `same`: byte i equals byte i + 1. A group starting at 3g has
// four equal bytes when bits 3g, 3g + 1 and 3g + 2 are all set.
constexpr bool may_run(unsigned same, unsigned starts)
{
    return (same & (same >> 1) & (same >> 2) & starts) != 0;
}

// Moves past `groups` groups just written, and past a line end where they
// filled the line.
inline void step(std::size_t groups, std::string_view line_end, std::size_t& done, std::size_t& left,
                 char*& at)
{
    at += groups * kGroupChars;
    done += groups * 3;
    left -= groups;
    if (left == 0) {
        // A store of a known size, where a copy of the line end's size
        // would be a call per line.
        if (line_end.size() == 2)
            std::memcpy(at, line_end.data(), 2);
        else if (line_end.size() == 1)
            *at = line_end[0];
        at += line_end.size();
        left = kGroupsPerLine;
    }
}

__attribute__((target("ssse3"))) inline bool four_groups(const unsigned char* p, __m128i add, char* at)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    if (may_run(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, next))), 0x249u))
        return false;
    const __m128i lanes = _mm_shuffle_epi8(bytes, _mm_setr_epi8(BAG_SPREAD));
    const __m128i top = _mm_mulhi_epu16(_mm_and_si128(lanes, _mm_set1_epi32(kTopMask)),
                                        _mm_set1_epi32(kTopShift));
    const __m128i bottom = _mm_mullo_epi16(_mm_and_si128(lanes, _mm_set1_epi32(kBottomMask)),
                                           _mm_set1_epi32(kBottomShift));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_add_epi8(_mm_or_si128(top, bottom), add));
    return true;
}

__attribute__((target("ssse3"))) std::size_t encode_ssse3(const unsigned char* in, std::size_t n,
                                                          int offset, std::string_view line_end,
                                                          std::size_t& groups_left, char*& out)
{
    const __m128i add = _mm_set1_epi8(static_cast<char>(offset));
    std::size_t done = 0;
    std::size_t left = groups_left;
    char* at = out;
    while (n - done >= 17 && left % 4 == 0 && four_groups(in + done, add, at))
        step(4, line_end, done, left, at);
    groups_left = left;
    out = at;
    return done;
}

// Eight groups: the 24 bytes are moved so that each half holds twelve of
// them at its start, then treated as four groups each.
__attribute__((target("avx2"))) inline bool eight_groups(const unsigned char* p, __m256i add, char* at)
{
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    if (may_run(static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, next))), 0x249249u))
        return false;
    const __m256i halves = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6));
    const __m256i lanes = _mm256_shuffle_epi8(halves, _mm256_setr_epi8(BAG_SPREAD, BAG_SPREAD));
    const __m256i top = _mm256_mulhi_epu16(_mm256_and_si256(lanes, _mm256_set1_epi32(kTopMask)),
                                           _mm256_set1_epi32(kTopShift));
    const __m256i bottom = _mm256_mullo_epi16(_mm256_and_si256(lanes, _mm256_set1_epi32(kBottomMask)),
                                              _mm256_set1_epi32(kBottomShift));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), _mm256_add_epi8(_mm256_or_si256(top, bottom), add));
    return true;
}

__attribute__((target("avx2"))) std::size_t encode_avx2(const unsigned char* in, std::size_t n,
                                                        int offset, std::string_view line_end,
                                                        std::size_t& groups_left, char*& out)
{
    const __m256i add8 = _mm256_set1_epi8(static_cast<char>(offset));
    const __m128i add4 = _mm256_castsi256_si128(add8);
    std::size_t done = 0;
    std::size_t left = groups_left;
    char* at = out;
    while (left % 4 == 0) {
        // Eight groups where the line has room for them and 33 bytes can
        // be read, else (or where a run may begin among the eight) four.
        std::size_t groups = 0;
        if (left % 8 == 0 && n - done >= 33 && eight_groups(in + done, add8, at))
            groups = 8;
        else if (n - done >= 17 && four_groups(in + done, add4, at))
            groups = 4;
        else
            break;
        step(groups, line_end, done, left, at);
    }
    groups_left = left;
    out = at;
    return done;
}

#undef BAG_SPREAD

} // namespace

std::size_t encode_groups_vector(CodecPath path, const unsigned char* in, std::size_t n, int offset,
                                 std::string_view line_end, std::size_t& groups_left, char*& out)
{
    switch (path) {
    case CodecPath::avx2: return encode_avx2(in, n, offset, line_end, groups_left, out);
    case CodecPath::ssse3: return encode_ssse3(in, n, offset, line_end, groups_left, out);
    case CodecPath::plain: break;
    }
    return 0;
}

#else

std::size_t encode_groups_vector(CodecPath, const unsigned char*, std::size_t, int, std::string_view,
                                 std::size_t&, char*&)
{
    return 0;
}

#endif

} // namespace bag
