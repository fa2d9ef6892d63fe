// Drive letters of the virtual PC and where they lead on the host: hard
// drives map to one host directory, the diskette drives A: and B: hold one
// folder of a list at a time, or none. Each drive keeps its current
// directory. DOS paths are resolved here into host paths, component by
// component, with case-blind lookups in the DOS view of each host
// directory (see dos_names.h for which host entries that view shows).
// No path leaves its drive: ".." at the root stays at the root, and a
// symbolic link in a drive's folder is seen only when it leads to a place
// inside that folder.
#pragma once

#include "pc/machine/errors.h"
#include "pc/machine/settings.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

namespace fs = std::filesystem;

struct Drive {
    char letter = 'C';
    bool diskette = false;
    std::vector<fs::path> disks; // diskette drives: the folders that can be inserted
    int inserted = -1;           // index into disks, -1 = no disk
    fs::path root;               // hard drives: the host directory
    std::vector<std::string> cwd; // current directory, DOS components from the root
    bool read_only = false;
    std::optional<std::uint64_t> free_space; // reported instead of the host's

    bool ready() const { return !diskette || inserted >= 0; }
    // The host directory of the drive's root; only meaningful when ready().
    const fs::path& host_root() const { return diskette ? disks[static_cast<std::size_t>(inserted)] : root; }
};

// One entry of a host directory as DOS sees it.
struct HostEntry {
    fs::path host;        // full host path
    std::string dos_name; // its 8.3 name
    bool directory = false;
};

// The DOS view of host directory `dir` of the drive whose folder is
// `root`, sorted by DOS name. When two host names give the same DOS name,
// the one already in upper case wins, else the first in byte order; the
// other stays hidden. A symbolic link is left out unless it leads to an
// existing file or directory inside `root`.
std::vector<HostEntry> list_dos_view(const fs::path& dir, const fs::path& root);
std::optional<HostEntry> lookup_dos_name(const fs::path& dir, const fs::path& root, std::string_view dos_name);

// Whether `link` leads to an existing place inside the folder `root`.
bool leads_inside(const fs::path& link, const fs::path& root);
// Whether something stands at host path `host`, a name that the DOS view
// does not show (so a link leading out of the drive, or a device): DOS
// creates nothing there.
bool hidden_from_dos(const fs::path& host);

// A DOS path resolved against the drives.
struct Location {
    Drive* drive = nullptr;
    std::vector<std::string> dirs; // DOS components of the directory holding `name`
    fs::path host_dir;              // that directory on the host
    std::string name;               // last component, cut to 8.3; empty when the path names a directory
    std::optional<HostEntry> entry; // the existing entry called `name`
    std::string device;             // a DOS device name ("NUL", "CON", ...) the path names

    fs::path host_path() const;     // entry's host path, or where `name` would be created
    std::string dos_path() const;   // "C:\DIR\NAME"
};

class Drives {
public:
    explicit Drives(const std::vector<DriveSpec>& specs, const std::set<char>& read_only = {},
                    const std::map<char, std::uint64_t>& free_space = {});

    Drive* find(char letter); // nullptr for an unmapped letter (any case)
    const Drive* find(char letter) const;
    char current() const { return current_; }
    // Makes `letter` current when it is mapped; returns whether it did.
    bool select(char letter);
    // The highest mapped letter (DOS reports the number of drives from it).
    char last() const;
    const std::vector<Drive>& all() const { return drives_; }

    // Puts the next disk of the drive's list in, after the last one none,
    // then the first again; nothing for a drive that is no diskette drive.
    // The current directory goes back to the root, as with a new diskette.
    void swap(char letter);
    // Puts disk `number` of the drive's list in (counted from 1), or takes
    // the disk out for 0; false, changing nothing, when the drive is no
    // diskette drive or has no such disk. A disk other than the one in the
    // drive starts at its root directory.
    bool insert(char letter, int number);

    // Resolves `path` (with or without a drive, absolute or relative to the
    // drive's current directory, "\" or "/" as separators; ".." at the root
    // stays there). With `wildcards` the last component may hold "*" and
    // "?". Errors: path_not_found for an unmapped drive, a missing directory
    // or a name DOS refuses; drive_not_ready for a diskette drive without a
    // disk; access_denied for a name at which the host folder holds
    // something DOS does not see (a link leading out of the drive, a
    // device), so that nothing is created or written through it.
    Result<Location> locate(std::string_view path, bool wildcards = false);

    // Device names DOS recognises in any directory and with any extension.
    // No file or directory on a drive can have such a name: a path through
    // one is not found, and the last name of a path that is one names the
    // device.
    void add_device(std::string name) { devices_.push_back(std::move(name)); }
    // Whether `name` (cut to 8.3, any extension) is a device's name.
    bool is_device(std::string_view name) const;

private:
    std::vector<Drive> drives_;
    std::vector<std::string> devices_{"NUL",  "CON",  "PRN",  "AUX",  "COM1", "COM2",  "COM3",
                                      "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$"};
    char current_ = 'C';
};

} // namespace pc
