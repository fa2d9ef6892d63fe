// Runs that were cut off (the program killed, the machine gone down) left
// their journal in the restore area. The next start of the installer rolls
// each one back before anything else, whatever drives it maps, and says so
// on its first screen: a journal waits for nothing, so that it cannot
// meet drives that were used for other work since. Each drive's folder is
// taken by the path and identity its journal gives; what changed there
// after the run was last alive is not the run's work and stays as it is
// (the first screen names it). A folder that is gone, is another folder
// now or is locked by an installer at work keeps its lines for a later
// start; the rest is rolled back. A journal that another running
// installer holds is left to it, and one of an earlier form is not read.
#pragma once

#include <string>
#include <vector>

namespace pc {
class Drives;
}

namespace installer {

enum class InterruptedRuns {
    none,       // no journal of a run that was cut off
    undone,     // every one was rolled back
    incomplete, // something could not be put back; its lines stay for the next start
};

struct InterruptedRunsReport {
    InterruptedRuns outcome = InterruptedRuns::none;
    // The folders rolled back that the drives of this start do not map.
    std::vector<std::string> other_folders;
    // What was left as it was because it changed after the cut-off, as the
    // run named it ("C:\MAIL\NOTES.TXT").
    std::vector<std::string> left_alone;
};

InterruptedRunsReport UndoInterruptedRuns(const pc::Drives& drives);

} // namespace installer
