// Writes a message cache ("msgcache.dat") for a message file: both index
// tables as the installer holds them in memory and a text pool already
// filled, so that the installer takes them in with one read and reads none
// of these texts from the message file.
//
// The file is three sections, each a 16-bit byte count L and L bytes: index
// table 1, index table 2 and the pool. An index table's entry 0 is the
// module's index offset, then come the index words and two words of 0; the
// position of a pooled text is minus its byte offset in the pool. The pool's
// first word is its fill mark, the offset of its first free byte.
#pragma once

#include <string>
#include <string_view>

namespace messages {

// The installer's pool: 2501 words, and it reads at most 20000 bytes of a
// cache file.
inline constexpr int kDefaultPoolBound = 2500;
inline constexpr std::size_t kMaxCacheSize = 20000;

// Builds the cache of a message file with a pool of entries 0 to
// `pool_bound`. Texts are pooled in reference order while the pool has at
// least one byte more room than a text needs; the others stay in the file.
// Throws CompileError for a bad message file or a cache that would pass
// kMaxCacheSize bytes.
std::string build_message_cache(std::string_view message_file, int pool_bound = kDefaultPoolBound);

} // namespace messages
