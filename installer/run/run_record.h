// The record of an installation run. Before each step, what stands where
// the step writes is noted in the run's journal (in the restore area,
// outside every drive folder, where no program the run starts can write),
// with a backup of every file the step may replace or delete, and the
// journal is synced before the step begins. The run changes the drives
// only by its own steps: a program it starts writes into a work folder of
// the run's own (installer/run/work_folders.h), and the run then moves
// what the program made into place, noting each name first. Each file is
// backed up once in a run, and nothing below a directory the run made is
// noted. The lines also stay in memory: an abandon undoes the run from
// them, a run cut off by a crash is undone from the journal at the next
// start, and a finished run removes it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "installer/journal/alive_stamp.h"
#include "installer/journal/host_paths.h"
#include "installer/journal/host_tree.h"
#include "installer/journal/restore_area.h"
#include "installer/journal/run_journal.h"
#include "installer/program/program.h"

namespace installer {

class RunRecord {
public:
    enum class Begin {
        begun,
        no_record, // no restore area, one that lies in or over a drive folder, or the journal cannot be written
        busy,      // another installer works on the program or data drive's folder
    };
    // Starts the journal of a run onto the program and data drives of the
    // state, which `drives` map, and holds both drives' folders locked
    // against other installers until the run ends. Nothing is written on
    // the drives.
    Begin begin(pc::Drives& drives);

    // How a step changes a file: written in place (a copy of it is kept),
    // or removed or replaced by a rename (a second name of it is kept when
    // the restore area lies on its file system, else a copy).
    enum class Change { write, replace };
    // Before the run creates, replaces or removes `path` (a full DOS path).
    // A record that cannot be kept (a backup or the journal cannot be
    // written, the path runs through a link) ends the run with a notice
    // and undoes it.
    void before_change(const std::string& path, Change change = Change::write);
    // A name for a new work folder of the run, and the line for it before
    // the run makes it in the folder of `drive` (ends the run as
    // before_change does when it cannot be written).
    std::string next_work_folder_name();
    void before_work_folder(char drive, const std::string& name);
    // Whether this run made `path`: nothing stood there, or in a directory
    // above it, before the run.
    bool made(const std::string& path);
    // The folder of `drive` as the run holds it open; -1 when the drive
    // holds nothing the run may write.
    int folder_of(char drive);

    // Takes away what the run made and puts back what it changed; the
    // journal goes once everything is back (else it stays for the next
    // start to try again).
    void undo();
    // The run has finished: the journal and its backups go.
    void commit();
    bool active() const { return journal_.get() >= 0; }

private:
    std::optional<HostPlace> place_of(const std::string& path);
    // The drive's folder, opened and noted in the journal the first time.
    int root_of(char drive);
    bool made_below(char drive, const std::vector<std::string>& names) const;
    // Notes what stands under `names` (entry `e` in `dir`); a file gets its
    // backup when `backup` (else it is kept as it is). False when the
    // backup cannot be made.
    bool note(int dir, char drive, const std::vector<std::string>& names, const host::Entry& e, bool backup,
              Change change);
    bool note_path(const HostPlace& place, Change change);
    // Writes the pending lines, after the backups they name are on the
    // disk, and syncs the journal.
    bool flush();
    [[noreturn]] void fail();
    void forget();

    pc::Drives* drives_ = nullptr;
    std::optional<RestoreArea> area_;
    host::Fd run_, journal_, alive_;
    AliveStamp stamp_;
    std::string run_name_;
    std::map<char, host::Fd> roots_;
    std::unordered_map<std::string, JournalRecord::Type> stood_;
    std::unordered_set<std::string> absent_;
    std::vector<JournalRecord> pending_, written_;
    bool backups_pending_ = false;
    int backups_ = 0;
    int work_folders_ = 0;
};

// The run record of `program`, and of the current program.
RunRecord& run_record(Program& program);
RunRecord& run_record();

} // namespace installer
