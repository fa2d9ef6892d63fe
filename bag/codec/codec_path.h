// Which of the codec's kernels run: the plain ones, or those that work in
// vector registers of the width this processor has. A program chooses once,
// when it starts, with codec_path_from_environment(), and hands the path to
// every encoder and decoder it makes; the environment variable OM_CODEC set
// to "plain", "ssse3" or "avx2" caps the choice (so that the tests can run
// every case through every path on one machine).
#pragma once

#include <string_view>
#include <vector>

namespace bag {

enum class CodecPath { plain, ssse3, avx2 };

// The widest path this processor can run.
CodecPath widest_codec_path();

// The paths this processor can run, plain first.
std::vector<CodecPath> available_codec_paths();

// The widest path, capped by `cap` when it names a narrower one; a null or
// unknown name caps nothing.
CodecPath codec_path_capped(const char* cap);

// The widest path capped by OM_CODEC: what a program passes to its
// encoders and decoders.
CodecPath codec_path_from_environment();

// `path`, or the widest this processor can run when `path` is wider.
CodecPath runnable_codec_path(CodecPath path);

std::string_view codec_path_name(CodecPath path);

} // namespace bag
