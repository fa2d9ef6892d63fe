// The Ctrl-Z that ends a DOS text file. A DOS editor often leaves one as a
// file's last byte; every reader stops there, so text appended after it
// would never be read. As the DOS runtime did when it opened a text file
// for appending, OutFile drops such Ctrl-Z bytes at the file's end before
// the first byte is appended (and puts them back when the file is cut back
// to its old length). A Ctrl-Z with other bytes after it is left alone:
// those bytes are already hidden from every reader.
#pragma once

#include <cstdint>
#include <string>

struct stat;

namespace bag {

// How many Ctrl-Z bytes the open regular file `fd` of `size` bytes ends
// with; 0 when it cannot be read.
std::int64_t ctrl_z_at_end(int fd, std::int64_t size);
// The same for the file at `path` whose status, `status`, was read from a
// descriptor open for writing only: the name is opened for reading and
// used only when it still names that file.
std::int64_t ctrl_z_at_end(const std::string& path, const struct ::stat& status);

// True when the file at `path` holds a Ctrl-Z followed by any byte other
// than Ctrl-Z: what follows it, and whatever is appended, no reader sees.
// Reads the whole file in large blocks; false when it cannot be read or
// is no regular file.
bool hides_text_after_ctrl_z(const std::string& path);

} // namespace bag
