// Which of the codec's kernels run: the plain ones, or those that work in
// vector registers of the width this processor has. The choice is made
// once, when the program first encodes or decodes; the environment
// variable OM_CODEC set to "plain", "ssse3" or "avx2" caps it (so that the
// tests can run every case through every path on one machine).
#pragma once

#include <string_view>
#include <vector>

namespace bag {

enum class CodecPath { plain, ssse3, avx2 };

// The path in use: the widest the processor has, capped by OM_CODEC.
CodecPath codec_path();

// The paths this processor can run, plain first.
std::vector<CodecPath> available_codec_paths();

// Makes later encoders and decoders use `path`, for tests and benchmarks
// that compare the paths; false (nothing changed) where the processor
// cannot run it.
bool use_codec_path(CodecPath path);

std::string_view codec_path_name(CodecPath path);

} // namespace bag
