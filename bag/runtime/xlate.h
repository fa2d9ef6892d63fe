// Character translation tables read from a tool's ".chc" file.
//
// The table file is looked for beside the program first (the DOS rule),
// then in the user's and the system's configuration directories, so an
// installed tool finds a table that the user or the administrator put there.
//
// A table is 256 bytes: entry b replaces byte b. An entry of 255 is stored
// as 191, and an entry of 0 ends the text at that character.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace bag {

struct XlateTable {
    std::array<unsigned char, 256> map{};
};

// The table in `path` when the file opens and holds at least 256 bytes;
// otherwise none, and the tool runs without translation. When there is no
// file at `path`, its name is looked for in the configuration directories
// (support::config_dirs); the first file found is the one used, even if it
// is too short to be a table.
std::optional<XlateTable> xlate_load(const std::string& path);

// Translates `text` in place up to its first NUL byte; the text then ends
// where the translation stopped (at a NUL it held, or at a byte that the
// table maps to 0). Without a table the text is left as it is.
void xlate_apply(const std::optional<XlateTable>& table, std::string& text);

// The same for a block of bytes: translates data[0..n) up to the first NUL
// and gives the number of bytes that remain, which is n when no NUL came.
std::size_t xlate_apply(const XlateTable& table, unsigned char* data, std::size_t n);

} // namespace bag
