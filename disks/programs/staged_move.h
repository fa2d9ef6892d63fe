// Putting unpacked members into place. They are written into a staging
// directory inside the target first; once every one is whole, they are
// moved into the target, each file replacing an old one in a single
// rename. Should a move fail part of the way (a directory that cannot
// grow on a full disk, a folder that cannot be written), what was moved
// is put back: new files go, and replaced ones get their old content
// back, so the target is left as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace disks {

// A fresh directory inside `parent`, named `prefix` and six random
// characters, removed with what is left in it when the object goes.
class StagingDirectory {
public:
    StagingDirectory(const std::filesystem::path& parent, std::string_view prefix);
    ~StagingDirectory();
    StagingDirectory(const StagingDirectory&) = delete;
    StagingDirectory& operator=(const StagingDirectory&) = delete;
    // Empty when it could not be made.
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Moves everything below `from` to the same place below `to`: a new
// directory moves whole, an existing one is merged, a file replaces the
// old one. Nothing moves when something stands in a member's way (a
// directory or a link where a file goes, anything but a directory where a
// directory goes). Gives the reason when it fails, after putting back
// what it had moved.
std::optional<std::string> move_into_place(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace disks
