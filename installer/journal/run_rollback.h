// The undo of an installation run from its journal. First whatever the
// run made goes: what stands where the journal says nothing stood, and
// whatever stands in a directory a program could write that no line of
// the journal names. Then what stood there comes back: the directories,
// the files from their copies (a file that is still the one that stood
// there is left alone) and the links, with their modes and times. Every
// step goes through open directories of the drives' folders without
// following a link, and the restore area is never swept, should it lie in
// a drive folder.
#pragma once

#include <vector>

#include "installer/journal/restore_area.h"
#include "installer/journal/run_journal.h"

namespace installer {

// Puts the drives back as `records` say, with the copies in the run
// folder `run`. True when everything is back; an undo that could not
// finish can be run again.
bool RollBack(const RestoreArea& area, int run, const std::vector<JournalRecord>& records);

} // namespace installer
