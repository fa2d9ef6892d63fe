// Unpacking a disk set archive (tar or zip, plain or compressed) into a
// directory. The archive is read through once to check it before anything
// is written: every member must be a plain file or a directory with a
// relative name that stays inside the target (no leading "/", no "..", no
// links of any kind), and the whole archive must read without error, so a
// damaged or incomplete archive writes nothing. Then the members are
// written, with the library's secure-extract checks switched on, into a
// fresh directory inside the target, and only once all of them are
// complete are they moved into place, each file replacing an old one in a
// single rename: a write that fails (a full disk) leaves the target as it
// was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace disks {

// Gives the reason when `archive` is not a complete, safe archive.
std::optional<std::string> check_archive(const std::filesystem::path& archive);

// Writes the members of `archive`, which check_archive has passed, below
// `target` (made when missing). Gives the reason when it fails.
std::optional<std::string> unpack_checked_archive(const std::filesystem::path& archive,
                                                  const std::filesystem::path& target);

// Checks `archive`, then writes its members below `target`.
std::optional<std::string> unpack_archive(const std::filesystem::path& archive,
                                          const std::filesystem::path& target);

} // namespace disks
