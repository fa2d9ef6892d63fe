// Keeps a fuzz target to its scratch directory, whatever a fault in the
// code under test would make it do: with Linux Landlock the process (and
// every program it starts) may write only below the folders given, and no
// file it writes grows past a bound, so that an input that fills a disk or
// escapes its folder is stopped by the kernel and shows as a failed write.
#pragma once

#include <filesystem>
#include <vector>

namespace fuzz_support {

// The largest file a target may write.
inline constexpr long kMaxFileBytes = 64L << 20;

// Confines writing to `writable` (directories, or single files such as
// /dev/null). Gives false, changing nothing, when the kernel has no
// Landlock; the file size bound holds either way. A write past it fails
// with EFBIG, for which the fuzzer must leave its signal alone
// (-handle_xfsz=0, which in_scratch.cpp passes it).
bool confine_writes(const std::vector<std::filesystem::path>& writable);

} // namespace fuzz_support
