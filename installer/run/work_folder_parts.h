// The parts of the work folders that making them and moving their result
// into place share (installer/run/work_folders.h tells the whole).
#pragma once

#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "installer/journal/host_tree.h"

namespace pc {
class Drives;
}

namespace installer {

// A file the command was handed in its work folder.
struct CarriedFile {
    std::vector<std::string> names; // below the folder, as on the drive
    std::string dos;                // its DOS path
    bool moved = false;             // moved in, since the run made it; else copied
    host::Entry copy;               // the copy as it was put there
};

// The work folder of one drive.
struct WorkFolder {
    char drive = 'C';
    int root = -1;          // the drive's folder, held open by the run record
    std::string name;       // the work folder's name in it
    host::Fd folder;
    std::filesystem::path host;     // the work folder's host path
    std::filesystem::path original; // the drive's folder in the drive map
    bool mapped = false;
    std::vector<CarriedFile> carried;
    std::set<std::string> read_only; // the copies of what the command only reads
};

// The names of the directories that hold the last of `names`.
inline std::span<const std::string> all_but_last(const std::vector<std::string>& names)
{
    return std::span<const std::string>(names.data(), names.empty() ? 0 : names.size() - 1);
}

// The file carried into the work folder under `names`, if any.
inline const CarriedFile* carried_at(const WorkFolder& w, const std::vector<std::string>& names)
{
    for (const CarriedFile& c : w.carried)
        if (c.names == names)
            return &c;
    return nullptr;
}

// The names of a path below a folder as one key.
std::string NamesKey(const std::vector<std::string>& names);

// Moves what the command left in the work folders into place on their
// drives (mapped to their own folders again), noting each name first, and
// takes away the handed files the command removed. False, with nothing
// moved, when something on a drive stands in the way; false too when a
// move fails part of the way (the journal then holds what was moved).
bool MergeWorkFolders(pc::Drives& drives, std::vector<WorkFolder>& folders);

} // namespace installer
