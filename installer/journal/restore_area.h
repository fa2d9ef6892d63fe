// The restore area: the private folder where installation runs keep their
// journals and the copies of the files they change,
// $XDG_STATE_HOME/officemail/ (default ~/.local/state/officemail/; a
// relative XDG_STATE_HOME is not used). It is made 0700 and must be a
// directory of the user's own, not a link. Each run keeps one folder in
// it, named after the host folder of its program drive, with the journal,
// the copies and nothing else; the run removes it once it has finished or
// has been undone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "installer/journal/host_tree.h"

namespace installer {

struct RestoreArea {
    host::Fd dir;
    std::filesystem::path path;
    std::uint64_t device = 0, inode = 0;
};

// The name of the journal inside a run folder.
inline constexpr const char* kJournalName = "journal";

// Where the restore area lies, whether it is there or not; empty when no
// place is known for it.
std::filesystem::path RestoreAreaPath();

// The restore area, made with the folders above it when `make` and it is
// not there yet. Nothing when no place is known for it, or when what stands
// there is no directory of this user's (a link, another user's folder).
std::optional<RestoreArea> OpenRestoreArea(bool make);

// The name of the folder of a run whose program drive is host folder
// `root` (a real path), and whether a name is one of those.
std::string RunFolderName(const std::filesystem::path& root);
bool IsRunFolderName(std::string_view name);

// Removes the run folder `name`: the journal first, so that a crash midway
// leaves no journal that names copies already gone, then the copies and
// the folder. False when something stayed.
bool RemoveRunFolder(const RestoreArea& area, const std::string& name);

} // namespace installer
