// Finding the journals of runs that were cut off, and rolling them back.
#include "installer/journal/interrupted_runs.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "installer/journal/host_paths.h"
#include "installer/journal/restore_area.h"
#include "installer/journal/run_journal.h"
#include "installer/journal/run_rollback.h"
#include "pc/dos/drives.h"

namespace installer {

namespace {

namespace fs = std::filesystem;

// The real paths of every folder the drive map names.
std::set<std::string> mapped_folders(const pc::Drives& drives)
{
    std::set<std::string> folders;
    for (const fs::path& folder : DriveFolders(drives)) {
        std::error_code error;
        const fs::path real = fs::canonical(folder, error);
        if (!error)
            folders.insert(real.string());
    }
    return folders;
}

enum class Outcome { not_ours, undone, incomplete };

Outcome undo_run(const RestoreArea& area, const std::string& name, const std::set<std::string>& mapped)
{
    const host::Fd run = host::open_child(area.dir.get(), name);
    if (!run)
        return Outcome::not_ours;
    const host::Fd journal(::openat(run.get(), kJournalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!journal) {
        // What a crash left while a finished run removed its folder.
        if (errno == ENOENT)
            RemoveRunFolder(area, name);
        return Outcome::not_ours;
    }
    if (::flock(journal.get(), LOCK_EX | LOCK_NB) != 0)
        return Outcome::not_ours; // a run that is going on
    const std::vector<JournalRecord> records = ParseJournal(host::read_all(journal.get()));
    bool any_drive = false;
    for (const JournalRecord& r : records) {
        if (r.type != JournalRecord::Type::drive)
            continue;
        if (!mapped.contains(r.text))
            return Outcome::not_ours;
        any_drive = true;
    }
    if (!any_drive) {
        // The run had not written anything yet.
        RemoveRunFolder(area, name);
        return Outcome::not_ours;
    }
    if (!RollBack(area, run.get(), records))
        return Outcome::incomplete;
    RemoveRunFolder(area, name);
    return Outcome::undone;
}

} // namespace

InterruptedRuns UndoInterruptedRuns(const pc::Drives& drives)
{
    const std::optional<RestoreArea> area = OpenRestoreArea(false);
    if (!area)
        return InterruptedRuns::none;
    const std::set<std::string> mapped = mapped_folders(drives);
    InterruptedRuns result = InterruptedRuns::none;
    for (const std::string& name : host::names_in(area->dir.get())) {
        if (!IsRunFolderName(name))
            continue;
        switch (undo_run(*area, name, mapped)) {
        case Outcome::undone:
            if (result == InterruptedRuns::none)
                result = InterruptedRuns::undone;
            break;
        case Outcome::incomplete: result = InterruptedRuns::incomplete; break;
        case Outcome::not_ours: break;
        }
    }
    return result;
}

} // namespace installer
