// Writing a whole buffer to a descriptor: a write that the system takes in
// part, or that a signal breaks off, goes on with the rest.
#pragma once

#include <string_view>

namespace support {

// Writes every byte of `bytes` to `fd`; false when a write fails or takes
// nothing (errno says why for a failure).
bool write_all(int fd, std::string_view bytes);

} // namespace support
