// Choosing the codec's kernels from the processor and a cap.
#include "bag/codec/codec_path.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace bag {

namespace {

// The order must match CodecPath's enumerators: codec_path_capped() casts an index here to a path,
// and codec_path_name() indexes by one.
constexpr std::array<std::string_view, 3> kNames = {"plain", "ssse3", "avx2"};

CodecPath detect_widest()
{
#if defined(__x86_64__) || defined(__i386__)
    // The widest is tested first, since a processor with AVX2 has SSSE3 too and would otherwise
    // stop at the narrower path.
    if (__builtin_cpu_supports("avx2"))
        return CodecPath::avx2;
    if (__builtin_cpu_supports("ssse3"))
        return CodecPath::ssse3;
#endif
    return CodecPath::plain;
}

} // namespace

CodecPath widest_codec_path()
{
    // The processor does not change while the program runs.
    static const CodecPath widest = detect_widest();
    return widest;
}

std::vector<CodecPath> available_codec_paths()
{
    std::vector<CodecPath> paths;
    // Counts on enumerators that run from 0 without gaps, narrow to wide.
    for (std::size_t k = 0; k <= static_cast<std::size_t>(widest_codec_path()); ++k)
        paths.push_back(static_cast<CodecPath>(k));
    return paths;
}

CodecPath codec_path_capped(const char* cap)
{
    const CodecPath widest = widest_codec_path();
    if (cap == nullptr)
        return widest;
    for (std::size_t k = 0; k < kNames.size(); ++k) {
        // The match is exact, case included. "ssse3" gives k = 1, so an AVX2 processor (2) is held
        // to 1.
        if (kNames[k] == cap)
            return std::min(static_cast<CodecPath>(k), widest);
    }
    return widest;
}

// An unset variable gives null, which caps nothing.
CodecPath codec_path_from_environment() { return codec_path_capped(std::getenv("OM_CODEC")); }

CodecPath runnable_codec_path(CodecPath path) { return std::min(path, widest_codec_path()); }

std::string_view codec_path_name(CodecPath path) { return kNames[static_cast<std::size_t>(path)]; }

} // namespace bag
