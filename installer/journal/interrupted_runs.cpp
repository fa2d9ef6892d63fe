// Finding the journals of runs that were cut off, and rolling them back.
#include "installer/journal/interrupted_runs.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

#include "installer/journal/alive_stamp.h"
#include "installer/journal/host_paths.h"
#include "installer/journal/restore_area.h"
#include "installer/journal/run_journal.h"
#include "installer/journal/run_rollback.h"
#include "pc/dos/drives.h"

namespace installer {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNewJournalName = "journal.new";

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

// Puts `records` in place of the journal in `run`, whole or not at all.
bool replace_journal(int run, const std::vector<JournalRecord>& records)
{
    std::string text(kJournalHeader);
    for (const JournalRecord& r : records)
        text += FormatRecord(r);
    ::unlinkat(run, kNewJournalName, 0);
    const host::Fd out(::openat(run, kNewJournalName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    return out && host::write_all(out.get(), text) && ::fsync(out.get()) == 0 &&
           ::renameat(run, kNewJournalName, run, kJournalName) == 0 && host::sync(run);
}

enum class Outcome { not_ours, undone, incomplete };

Outcome undo_run(const RestoreArea& area, const std::string& name, const std::set<std::string>& mapped,
                 InterruptedRunsReport& report)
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
    const std::string text = host::read_all(journal.get());
    if (!text.starts_with(kJournalHeader))
        return Outcome::not_ours; // of an earlier form, or no journal at all
    const std::vector<JournalRecord> records = ParseJournal(text);
    std::vector<std::string> folders;
    for (const JournalRecord& r : records)
        if (r.type == JournalRecord::Type::drive)
            folders.push_back(r.text);
    if (folders.empty()) {
        // The run had not written anything yet.
        RemoveRunFolder(area, name);
        return Outcome::not_ours;
    }
    RollBackResult result = RollBack(area, run.get(), records, nullptr, CutOffTime(run.get(), journal.get()));
    report.left_alone.insert(report.left_alone.end(), result.left_alone.begin(), result.left_alone.end());
    std::set<std::string> kept;
    for (const JournalRecord& r : result.remaining)
        if (r.type == JournalRecord::Type::drive)
            kept.insert(r.text);
    for (const std::string& folder : folders)
        if (!mapped.contains(folder) && !kept.contains(folder))
            report.other_folders.push_back(folder);
    if (result.complete && result.remaining.empty()) {
        RemoveRunFolder(area, name);
        return Outcome::undone;
    }
    // The folders that are not there keep their lines, the rest is done;
    // after a failure the whole journal stays, to be tried again.
    if (result.complete)
        replace_journal(run.get(), result.remaining);
    return Outcome::incomplete;
}

} // namespace

InterruptedRunsReport UndoInterruptedRuns(const pc::Drives& drives)
{
    InterruptedRunsReport report;
    const std::optional<RestoreArea> area = OpenRestoreArea(false);
    if (!area)
        return report;
    const std::set<std::string> mapped = mapped_folders(drives);
    for (const std::string& name : host::names_in(area->dir.get())) {
        if (!IsRunFolderName(name))
            continue;
        switch (undo_run(*area, name, mapped, report)) {
        case Outcome::undone:
            if (report.outcome == InterruptedRuns::none)
                report.outcome = InterruptedRuns::undone;
            break;
        case Outcome::incomplete: report.outcome = InterruptedRuns::incomplete; break;
        case Outcome::not_ours: break;
        }
    }
    return report;
}

} // namespace installer
