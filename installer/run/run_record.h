// The record of an installation run. Before each step, what stands where
// the step may write is noted in the run's journal (in the restore area,
// outside what the virtual PC's programs see), with a copy of every file
// the step may replace or delete, and the journal is synced before the
// step begins. A program the run starts is a host program whose writes
// the run cannot follow, so before it runs every entry of the directories
// it may write into is noted: an undo then takes away whatever else
// appears there and puts the noted files back, whatever the program did.
// Each file is copied once in a run, and nothing below a directory the
// run made is walked or copied. An abandon undoes the run from the
// journal; a run cut off by a crash is undone from it at the next start;
// a finished run removes it.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "installer/journal/host_paths.h"
#include "installer/journal/host_tree.h"
#include "installer/journal/restore_area.h"
#include "installer/journal/run_journal.h"
#include "installer/program/program.h"

namespace installer {

class RunRecord {
public:
    // Starts the journal of a run onto the program and data drives of the
    // state, which `drives` map. False, with nothing written on the drives, when no journal
    // can be kept: no restore area, one inside a drive folder where DOS
    // would list it, or a journal of another run on the same program
    // drive's folder.
    bool begin(pc::Drives& drives);
    // Before the run or a program it starts creates, replaces or removes
    // `path` (a full DOS path). A record that cannot be kept (a copy or the
    // journal cannot be written, the path runs through a link) ends the run
    // with a notice and undoes it.
    void before_change(const std::string& path);
    // Before a program adds entries to `directory`, or with `deep` may
    // change anything below it; ends the run as before_change does.
    void before_writing_into(const std::string& directory, bool deep);
    // Whether this run made `path`: nothing stood there, or in a directory
    // above it, before the run.
    bool made(const std::string& path);
    // Takes away what the run made and puts back what it changed; the
    // journal goes once everything is back (else it stays for the next
    // start to try again).
    void undo();
    // The run has finished: the journal and its copies go.
    void commit();
    bool active() const { return journal_.get() >= 0; }

private:
    std::optional<HostPlace> place_of(const std::string& path);
    int root_of(const HostPlace& place);
    bool made_below(char drive, const std::vector<std::string>& names) const;
    bool under_tree(char drive, const std::vector<std::string>& names) const;
    // Notes what stands under `names` (entry `e` in `dir`); a file gets its
    // copy when `copy` (else it is kept as it is). False when the copy
    // cannot be made.
    bool note(int dir, char drive, const std::vector<std::string>& names, const host::Entry& e, bool copy);
    bool note_path(const HostPlace& place);
    bool walk(int dir, char drive, std::vector<std::string>& names, bool deep);
    // Writes the pending lines, after the copies they name are on the disk,
    // and syncs the journal.
    bool flush();
    [[noreturn]] void fail();
    void forget();

    pc::Drives* drives_ = nullptr;
    std::optional<RestoreArea> area_;
    host::Fd run_, journal_;
    std::string run_name_;
    std::map<char, host::Fd> roots_;
    std::unordered_map<std::string, JournalRecord::Type> stood_;
    std::unordered_set<std::string> absent_, watched_, trees_;
    std::vector<JournalRecord> pending_;
    bool copies_pending_ = false;
    int copies_ = 0;
};

// The run record of `program`, and of the current program.
RunRecord& run_record(Program& program);
RunRecord& run_record();

} // namespace installer
