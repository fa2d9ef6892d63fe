// Which files the tools read as inputs: regular files and pipes, which end,
// and the null device, which is empty. Any other device or a socket may
// never end (a device of zeros gives lines without end), so it is refused
// before a run reads a byte of it.
#pragma once

#include <string>

namespace bag {

// True when `path` names an existing file that a tool must not read as an
// input: a device other than the null device, or a socket. A path that
// names nothing, or a directory, is left to the caller's own open, which
// reports it as before.
bool is_refused_input(const std::string& path);

} // namespace bag
