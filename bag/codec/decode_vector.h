// Plain data lines sixteen or 32 characters at a time in vector registers,
// where the processor has the instructions (codec_path.h chooses).
#pragma once

#include <cstddef>

#include "bag/codec/codec_path.h"

namespace bag {

// Decodes the characters of s in steps of 16 (or 32) as data groups of an
// offset whose 64 characters are consecutive codes, and gives how many it
// took: a multiple of 16 no larger than n, 0 on the plain path. Writes three
// bytes for every four characters at out, and up to 8 bytes of scratch
// behind them. Sets `special` when a group start among them holds the run
// mark or a tail character, where the bytes written mean nothing and the
// caller must decode the line the careful way.
std::size_t decode_groups_vector(CodecPath path, const unsigned char* s, std::size_t n,
                                 unsigned char offset, unsigned char* out, bool& special);

} // namespace bag
