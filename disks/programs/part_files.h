// The parts of an item that spans diskettes: the item's archive is split
// into plain pieces, one per diskette, and the pieces are put back
// together by copying them one after the other into the part file on the
// hard disk. The new part file is written under a temporary name and
// replaces the old one only when it is complete, so a failed join (a
// missing piece, a full disk) leaves the earlier state for another try.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace disks {

// Writes `sources`, in order, into `target` (which may be one of them).
// Gives the reason when it fails.
std::optional<std::string> join_parts(const std::vector<std::filesystem::path>& sources,
                                      const std::filesystem::path& target);

} // namespace disks
