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
#include <optional>
#include <string>

#include "dos_file.h"
#include "groups.h"
#include "xlate.h"

namespace bag {

// Turns blocks of bytes into groups and 64-character lines. Full lines and
// the final line are appended to the caller's text with '\n' line ends.
class SectionEncoder {
public:
    explicit SectionEncoder(int offset);

    // Scans one block. A group begins wherever the pending group is empty;
    // there a run of 5 or more equal bytes inside the block becomes a run
    // group (at most 96 bytes each), anything else joins the pending group.
    void add_block(const unsigned char* block, std::size_t n, std::string& out);

    // Writes the pending group padded with zero bytes, the tail character
    // and the last line end. The encoder is then ready for a new section.
    void finish(std::string& out);

private:
    void put_data_group(unsigned b0, unsigned b1, unsigned b2, std::string& out);
    void put_group(const char* chars, std::string& out);

    std::array<char, 64> alphabet_;
    std::array<unsigned char, 3> pending_ {};
    int held_ = 0;                  // bytes of the pending group, 0 to 2
    std::size_t line_count_ = 0;    // characters on the current line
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
                 const std::optional<XlateTable>& table);

} // namespace bag
