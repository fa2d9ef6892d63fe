// The undo of an installation run from its journal. First whatever the
// run made goes: what stands where the journal says nothing stood, and
// the run's work folders whole. Then what stood there comes back: the
// directories, the files from their backups (a file that is still the
// one that stood there, told by its inode and change time, is left
// alone) and the links, with their modes, owners and times. Every step
// goes through open directories of the drives' folders without following
// a link, only below the folders the journal was made for, and never
// gives a file the set-user-ID or set-group-ID bit it did not keep
// itself.
//
// An undo at a later start, of a run that was cut off, is given the time
// the run was last alive: whatever changed after that is not the run's
// work, so it stays as it is and is named in the result (a directory the
// run made stays when something in it does).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "installer/journal/host_tree.h"
#include "installer/journal/restore_area.h"
#include "installer/journal/run_journal.h"

namespace installer {

struct RollBackResult {
    // Everything the lines of the folders that are there name is back, or
    // left alone on purpose.
    bool complete = true;
    // What was left as it is because it changed after the cut-off, by the
    // drive letter of the run and the names below the drive's folder
    // ("C:\MAIL\NOTES.TXT").
    std::vector<std::string> left_alone;
    // The lines of drives whose folders are gone, are other folders now or
    // are locked by another installer, with their drive lines, for a later
    // start.
    std::vector<JournalRecord> remaining;
};

// Puts the drives back as `records` say, with the backups in the run
// folder `run`. `roots` are the drives' folders as the run holds them
// open; without them each drive's folder is opened by its drive line,
// must still be the same folder and is locked while the undo works in it. `cut_off` is the time after which
// nothing is the run's; none for an undo by the run itself. An undo that
// could not finish can be run again.
RollBackResult RollBack(const RestoreArea& area, int run, const std::vector<JournalRecord>& records,
                        const std::map<char, int>* roots, std::optional<host::Time> cut_off);

// A mode with the set-user-ID and set-group-ID bits taken away.
inline unsigned SafeMode(unsigned mode) { return mode & 01777; }

} // namespace installer
