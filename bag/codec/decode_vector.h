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

// The stride of the data lines that decode_lines_vector() takes: 64
// characters and CR LF, as they lie in a bag.
inline constexpr std::size_t kDataLineStride = 66;

// Decodes the data lines that lie one after another from `lines` on,
// kDataLineStride bytes apart, while each is 64 characters of the offset's
// 64 followed by CR LF, and gives how many it took (at most `count`; 0 on
// the plain path, or for an offset whose 64 characters take in LF, CR,
// Ctrl-Z, the run mark or a tail). Such a line is whole data groups, with
// no line end, Ctrl-Z, run or tail in it. Writes 48 bytes per line, one
// line after another, at out, and up to 8 bytes of scratch behind them.
std::size_t decode_lines_vector(CodecPath path, const unsigned char* lines, std::size_t count,
                                unsigned char offset, unsigned char* out);

// True when decode_lines_vector() takes lines on this path at this offset.
bool decodes_lines_vector(CodecPath path, unsigned char offset);

} // namespace bag
