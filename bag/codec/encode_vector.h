// Data groups four or eight at a time in vector registers, where the
// processor has the byte shuffle that it takes (codec_path.h chooses).
#pragma once

#include <cstddef>
#include <string_view>

#include "bag/codec/codec_path.h"

namespace bag {

// Writes the data groups of `in` at `out`, four or eight at a time (16
// characters for every 12 bytes), with the line end after every 16th group
// of a line: `groups_left` is the room on the current line in groups and is
// kept up to date. Goes on while the room is a multiple of four, at least 17
// bytes are left (so that every byte it looks at lies in the n bytes given)
// and no group start of the next four has four equal bytes, where a run may
// begin and the caller must look closer. Gives the number of bytes taken, a
// multiple of 12, and moves `out` past what it wrote; 0 on the plain path.
std::size_t encode_groups_vector(CodecPath path, const unsigned char* in, std::size_t n, int offset,
                                 std::string_view line_end, std::size_t& groups_left, char*& out);

} // namespace bag
