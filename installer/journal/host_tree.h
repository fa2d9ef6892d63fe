// Host file operations below a directory held open, for the run's journal
// and its undo. Every name is looked up in the open directory that holds
// it and never followed when it is a link, so nothing a drive folder
// holds (a link, a name with a slash, "..") can lead a snapshot or an
// undo out of the folder it starts from.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "support/unique_fd.h"
#include "support/write_all.h"

namespace installer::host {

// An open file descriptor, closed when the object goes; true while it
// holds one.
class Fd : public support::UniqueFd {
public:
    using UniqueFd::UniqueFd;
    explicit operator bool() const noexcept { return valid(); }
};

enum class Kind { missing, file, directory, link, other };

// What stands under a name: its kind, mode and owner and, for a file,
// what tells a changed file from the same one: its inode and its change
// time, which no program can set back.
struct Entry {
    Kind kind = Kind::missing;
    unsigned mode = 0; // permission bits
    std::uint32_t uid = 0, gid = 0;
    std::uint64_t size = 0;
    std::uint64_t device = 0, inode = 0;
    std::int64_t mtime_s = 0, mtime_ns = 0;
    std::int64_t ctime_s = 0, ctime_ns = 0;
};

// A point in time as the file systems keep it.
struct Time {
    std::int64_t s = 0, ns = 0;
    friend auto operator<=>(const Time&, const Time&) = default;
};
inline Time change_time(const Entry& e) { return {e.ctime_s, e.ctime_ns}; }

// A directory by its full host path (the folder's own path; links in it are
// followed). No Fd when it cannot be opened.
Fd open_directory(const std::filesystem::path& path);
// Directory `name` in `dir`; no Fd when it is no directory there or a link.
Fd open_child(int dir, const std::string& name);
// The directory that `names` lead to from `dir`, each step as open_child.
Fd open_below(int dir, std::span<const std::string> names);

// What stands under `name` in `dir`, a link taken as itself.
Entry entry_of(int dir, const std::string& name);
// What an open descriptor stands for.
Entry entry_of(int fd);
// The names in `dir`, without "." and "..".
std::vector<std::string> names_in(int dir);
std::optional<std::string> link_target(int dir, const std::string& name);

// Removes `name` from `dir`: a directory with all it holds, anything else
// as itself. True when nothing is left under the name.
bool remove_tree(int dir, const std::string& name);

// A second name `to` in `to_dir` for the regular file `from` in
// `from_dir` (a hard link, never through a link). False when the system
// refuses it, for one because the two lie on different file systems.
bool link_file(int from_dir, const std::string& from, int to_dir, const std::string& to);

// Copies the regular file `from` in `from_dir` into the new file `to` in
// `to_dir` (made exclusively, with `mode`), and syncs it when `sync_it`.
// False, with nothing left under `to`, when any byte did not arrive.
bool copy_file(int from_dir, const std::string& from, int to_dir, const std::string& to, unsigned mode,
               bool sync_it);

// Writes all of a text to a descriptor; false when a byte did not go.
using support::write_all;
// The whole content of the open file `fd`, read from its start.
std::string read_all(int fd);

// Writes what is pending for `fd` (a file or a directory) to the disk.
bool sync(int fd);
// The same for the whole file system that holds `fd`.
bool sync_file_system(int fd);

} // namespace installer::host
