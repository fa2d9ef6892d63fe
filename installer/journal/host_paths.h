// Where a full DOS path of the run lies on the host: the drive's folder
// and the names below it, those of existing entries as DOS finds them
// (case-blind, in the DOS view of each folder) and for the rest the names
// DOS would give them. The run's journal keeps paths in this form, so
// that it sees what a program the run starts sees, and can be read back
// without the virtual PC.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {
class Drives;
}

namespace installer {

struct HostPlace {
    char drive = 'C';
    std::filesystem::path root;     // the drive's folder as the drive map gives it
    std::vector<std::string> names; // below it; empty for the root itself
};

// The place of `path` ("C:\MAIL\README.TXT"; "\" or "/" between names):
// nothing for a drive that is not mapped or holds no disk, a path without
// its drive and root, a name DOS refuses, or ".." past the root.
std::optional<HostPlace> HostPlaceOf(pc::Drives& drives, std::string_view path);

// Every host folder the drive map names: each hard drive's, and each
// disk's of a diskette drive.
std::vector<std::filesystem::path> DriveFolders(const pc::Drives& drives);

// Whether DOS paths `a` and `b` name one place on the host, through the
// same drive or two drives mapped to one folder.
bool SamePlace(pc::Drives& drives, std::string_view a, std::string_view b);

} // namespace installer
