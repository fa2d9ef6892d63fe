// A straightforward, byte-at-a-time reading of the encoding, kept as the
// reference that the real codec is checked against. It works on whole
// strings and favours plain steps over speed: one character read at a time
// through a DOS text read, one group at a time, one output byte at a time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bag/runtime/xlate.h"

namespace reference {

// The data lines and tail of a section, with CR LF line ends, for a file
// whose bytes on disk are `file`. Record type 1 reads the file as DOS text
// and applies `table` (which may be null).
std::string encode(const std::string& file, int record_type, int offset,
                   const bag::XlateTable* table);

// The bytes that a reader writes for a section's data lines (each without
// its line end), read until the line that ends the data or the last line.
std::string decode(const std::vector<std::string>& lines, std::string_view record_type,
                   int offset, const bag::XlateTable* table);

// The lines of an encoded text (CR LF or LF line ends) without their ends.
std::vector<std::string> split_lines(const std::string& encoded);

} // namespace reference
