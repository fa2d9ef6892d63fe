// The writer's side of the encoding: a carried file's bytes become the data
// lines and the tail character of its file section.
//
// The file is read in blocks of up to 96 bytes (of the text as read, for a
// text file) and runs are looked for only where a group begins and only
// inside the current block, so the text written depends on those block
// boundaries: they are kept exactly, as stored mailbags and the office host
// expect the very same characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bag/codec/codec_path.h"
#include "bag/codec/group_tables.h"
#include "bag/codec/groups.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/xlate.h"

namespace bag {

// Turns blocks of bytes into groups and 64-character lines, written straight
// into the caller's memory: full lines end with the line end given at the
// start, the last line with the tail character and a line end. Every path
// writes the same characters; `path` chooses the kernels that do it (one
// this processor cannot run is taken as the widest it can).
class SectionEncoder {
public:
    SectionEncoder(int offset, std::string_view line_end, CodecPath path);

    // The most characters that add_block() writes for a block of n bytes.
    static constexpr std::size_t max_output(std::size_t n)
    {
        return (n / 3 + 2) * kGroupChars + (n / (kLineChars / kGroupChars * 3) + 2) * 2;
    }
    // The most characters that finish() writes.
    static constexpr std::size_t kMaxFinish = kGroupChars + 2 + 1 + 2;

    // Scans one block and writes its groups at out; gives the end of what
    // it wrote. A group begins wherever the pending group is empty; there a
    // run of 5 or more equal bytes inside the block becomes a run group (at
    // most 96 bytes each), anything else joins the pending group.
    char* add_block(const unsigned char* block, std::size_t n, char* out);

    // Scans n bytes of whole 96-byte blocks, one after another, as
    // add_block() would one at a time.
    char* add_blocks(const unsigned char* data, std::size_t n, char* out);
    // The same for blocks of any length that lie one after another from
    // data on; `ends` holds where each ends.
    char* add_blocks(const unsigned char* data, std::span<const std::size_t> ends, char* out);

    // Writes the pending group padded with zero bytes, the tail character
    // and the last line end. The encoder is then ready for a new section.
    char* finish(char* out);

private:
    // Scans bytes lying one after another; end_of(at) gives the end of the
    // block that holds byte `at`.
    template <class EndOf>
    char* add_stretch(const unsigned char* data, std::size_t n, EndOf end_of, char* out);

    // Finishes the group that the previous block left pending, from the
    // block's first bytes (no run can begin inside it); gives how many it
    // took.
    std::size_t complete_pending(const unsigned char* block, std::size_t n, char*& out);

    // Writes the group that begins at `in` (`avail` bytes there, 3 or
    // more): a run group when a run begins there, else a data group; gives
    // how many bytes it took.
    std::size_t put_careful_group(const unsigned char* in, std::size_t avail, char* out) const;

    // Moves past a group just written, and past a line end when the group
    // filled its line.
    char* next_group(char* out, std::size_t& groups_left) const
    {
        out += kGroupChars;
        return --groups_left == 0 ? end_line(out, groups_left) : out;
    }

    // Writes the line end after a full line and begins the next.
    char* end_line(char* out, std::size_t& groups_left) const
    {
        std::memcpy(out, line_end_, 2);
        groups_left = kLineChars / kGroupChars;
        return out + line_end_size_;
    }

    const EncodeTable& table_;
    int offset_;
    CodecPath path_;
    char line_end_[2] {};
    std::size_t line_end_size_ = 0;
    std::array<unsigned char, 3> pending_ {};
    std::size_t held_ = 0;          // bytes of the pending group, 0 to 2
    std::size_t groups_left_ = kLineChars / kGroupChars;  // room on the current line
};

// Reads up to n bytes (none for n of 0 or less) and gives how many came:
// fewer only at the end of the data or after a read error.
std::size_t read_block(InFile& stream, unsigned char* buffer, std::int64_t n);

// The stream's length in bytes, its position kept; -1 when it cannot tell.
std::int64_t file_length(InFile& stream);

// Writes the data lines and the tail character of one file section to the
// bag; the caller has written the header and record lines. `file` is open as
// DOS text for record type 1 and as bytes otherwise; the translation table
// applies to record type 1 only. A read error ends the data as the end of
// the file would; write errors stay on `bag` for the caller to check.
void encode_file(OutFile& bag, InFile& file, int record_type, int offset,
                 const std::optional<XlateTable>& table, CodecPath path);

} // namespace bag
