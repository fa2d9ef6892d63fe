// Runs that were cut off (the program killed, the machine gone down) left
// their journal in the restore area. The next start of the installer rolls
// each one back whose drive folders are all mapped now, before anything
// else, and says so on its first screen. A journal that another running
// installer holds is left to it.
#pragma once

namespace pc {
class Drives;
}

namespace installer {

enum class InterruptedRuns {
    none,       // no journal of these drives
    undone,     // every one was rolled back
    incomplete, // something could not be put back; the journal stays for the next start
};

InterruptedRuns UndoInterruptedRuns(const pc::Drives& drives);

} // namespace installer
