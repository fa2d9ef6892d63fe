// File queries of the installer over a DOS: how many files match a name
// (the program's existence test), a file's size, and the whole content of
// a small file. None reports an error; a failure gives 0 or an empty text.
// The program's state gives the same queries over the DOS of the current
// program (installer/program/program.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pc {
class Dos;
}

namespace installer {

// The number of directory entries matching the wildcard `pattern` that are
// normal, read-only, hidden, system or archive files (never directories);
// 0 when none match or on any error.
int CountFiles(pc::Dos& dos, std::string_view pattern);

// The file's length in bytes, or 0 when it cannot be opened.
std::uint32_t FileSize(pc::Dos& dos, std::string_view name);

// The whole content of file `name`; empty when the file does not exist, is
// empty or cannot be opened or read.
std::string ReadSmallFile(pc::Dos& dos, std::string_view name);

// A name as DOS takes it: up to its first NUL character.
std::string_view dos_name(std::string_view name);

} // namespace installer
