// Choosing the codec's kernels from the processor and OM_CODEC.
#include "bag/codec/codec_path.h"

#include <array>
#include <cstdlib>

namespace bag {

namespace {

constexpr std::array<std::string_view, 3> kNames = {"plain", "ssse3", "avx2"};

CodecPath widest_available()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2"))
        return CodecPath::avx2;
    if (__builtin_cpu_supports("ssse3"))
        return CodecPath::ssse3;
#endif
    return CodecPath::plain;
}

CodecPath from_environment()
{
    const CodecPath widest = widest_available();
    const char* wanted = std::getenv("OM_CODEC");
    if (wanted == nullptr)
        return widest;
    for (std::size_t k = 0; k < kNames.size(); ++k) {
        if (kNames[k] == wanted)
            return static_cast<CodecPath>(k) < widest ? static_cast<CodecPath>(k) : widest;
    }
    return widest;
}

CodecPath& current()
{
    static CodecPath path = from_environment();
    return path;
}

} // namespace

CodecPath codec_path() { return current(); }

std::vector<CodecPath> available_codec_paths()
{
    std::vector<CodecPath> paths;
    for (std::size_t k = 0; k <= static_cast<std::size_t>(widest_available()); ++k)
        paths.push_back(static_cast<CodecPath>(k));
    return paths;
}

bool use_codec_path(CodecPath path)
{
    if (path > widest_available())
        return false;
    current() = path;
    return true;
}

std::string_view codec_path_name(CodecPath path) { return kNames[static_cast<std::size_t>(path)]; }

} // namespace bag
