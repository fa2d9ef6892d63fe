// The record of what the installation run changes, kept in its journal,
// and the undo and the end of it.
#include "installer/run/run_record.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "installer/journal/run_rollback.h"
#include "installer/program/program.h"
#include "installer/run/install_state.h"
#include "installer/run/prompts.h"
#include "installer/run/run_steps.h"
#include "pc/machine/machine.h"

namespace installer {

namespace {

namespace fs = std::filesystem;
using Type = JournalRecord::Type;

// Whether `inner` is `outer` or lies below it (both real paths).
bool within(const fs::path& inner, const fs::path& outer)
{
    const fs::path below = inner.lexically_relative(outer);
    return !below.empty() && *below.begin() != "..";
}

// Whether the restore area and every drive folder lie apart: none inside
// the other, whatever names DOS would show on the way. A program the run
// starts may write in a drive folder, so the journal may lie in none.
bool apart(const fs::path& area, const pc::Drives& drives)
{
    std::error_code error;
    const fs::path real_area = fs::weakly_canonical(area, error);
    if (error || area.empty())
        return false;
    for (const fs::path& folder : DriveFolders(drives)) {
        const fs::path real = fs::canonical(folder, error);
        if (!error && (within(real_area, real) || within(real, real_area)))
            return false;
    }
    return true;
}

JournalRecord line_of(Type type, char drive, const std::vector<std::string>& names)
{
    JournalRecord r;
    r.type = type;
    r.drive = drive;
    r.names = names;
    return r;
}

} // namespace

RunRecord& run_record(Program& program) { return program.run_record.get(); }

RunRecord& run_record() { return run_record(current_program()); }

RunRecord::Begin RunRecord::begin(pc::Drives& drives)
{
    forget();
    drives_ = &drives;
    const InstallState& state = install_state();
    // The place is checked before anything is made there.
    if (apart(RestoreAreaPath(), drives))
        area_ = OpenRestoreArea(true);
    const pc::Drive* program = drives.find(state.program_drive);
    std::error_code error;
    const fs::path root = program && program->ready() ? fs::canonical(program->host_root(), error) : fs::path();
    if (!area_ || !apart(area_->path, drives) || root.empty() || error) {
        forget();
        return Begin::no_record;
    }
    // Another installer at work on the program or the data drive's folder
    // holds it locked; the locks go with the folders' descriptors.
    for (const char drive : {state.program_drive, state.data_drive}) {
        const int folder = root_of(drive);
        if (folder < 0 || ::flock(folder, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = folder >= 0 && errno == EWOULDBLOCK;
            forget();
            return busy ? Begin::busy : Begin::no_record;
        }
    }
    run_name_ = RunFolderName(root);
    if (::mkdirat(area_->dir.get(), run_name_.c_str(), 0700) != 0) {
        // A folder without a journal is what a crash left while a finished
        // run removed its folder; one with a journal belongs to a run that
        // could not be undone yet.
        const bool exists = errno == EEXIST;
        host::Fd old = host::open_child(area_->dir.get(), run_name_);
        if (!exists || !old || host::entry_of(old.get(), kJournalName).kind != host::Kind::missing ||
            !RemoveRunFolder(*area_, run_name_) || ::mkdirat(area_->dir.get(), run_name_.c_str(), 0700) != 0) {
            run_name_.clear();
            forget();
            return Begin::no_record;
        }
    }
    run_ = host::open_child(area_->dir.get(), run_name_);
    if (run_) {
        alive_ = host::Fd(::openat(run_.get(), kAliveName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        journal_ = host::Fd(::openat(run_.get(), kJournalName,
                                     O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    // The journal's lock tells the start of another installer that this
    // run goes on.
    if (!alive_ || !journal_ || ::flock(journal_.get(), LOCK_EX | LOCK_NB) != 0 ||
        !host::write_all(journal_.get(), kJournalHeader) || ::fdatasync(journal_.get()) != 0 ||
        !host::sync(run_.get()) || !host::sync(area_->dir.get())) {
        if (area_ && run_)
            RemoveRunFolder(*area_, run_name_);
        forget();
        return Begin::no_record;
    }
    stamp_.start(alive_.get());
    return Begin::begun;
}

std::optional<HostPlace> RunRecord::place_of(const std::string& path)
{
    if (!active())
        return std::nullopt;
    return HostPlaceOf(*drives_, path);
}

int RunRecord::root_of(char drive)
{
    auto found = roots_.find(drive);
    if (found != roots_.end())
        return found->second.get();
    // The drive's line goes first, with the folder's real path and its
    // identity: the undo and the next start find the folder by them.
    const pc::Drive* d = drives_ ? drives_->find(drive) : nullptr;
    if (!d || !d->ready())
        return -1;
    std::error_code error;
    const fs::path real = fs::canonical(d->host_root(), error);
    host::Fd root = error ? host::Fd() : host::open_directory(real);
    if (!root)
        return -1;
    const host::Entry e = host::entry_of(root.get());
    JournalRecord r;
    r.type = Type::drive;
    r.drive = drive;
    r.text = real.string();
    r.device = e.device;
    r.inode = e.inode;
    pending_.push_back(r);
    return roots_.emplace(drive, std::move(root)).first->second.get();
}

int RunRecord::folder_of(char drive) { return active() ? root_of(drive) : -1; }

bool RunRecord::made_below(char drive, const std::vector<std::string>& names) const
{
    for (std::size_t n = 1; n <= names.size(); ++n)
        if (absent_.contains(PathKey(drive, names, n)))
            return true;
    return false;
}

bool RunRecord::note(int dir, char drive, const std::vector<std::string>& names, const host::Entry& e, bool backup,
                     Change change)
{
    const std::string key = PathKey(drive, names);
    const auto known = stood_.find(key);
    const bool upgrade = known != stood_.end() && known->second == Type::kept && e.kind == host::Kind::file && backup;
    if (known != stood_.end() && !upgrade)
        return true;
    JournalRecord r;
    r.drive = drive;
    r.names = names;
    r.mode = e.mode;
    r.uid = e.uid;
    r.gid = e.gid;
    switch (e.kind) {
    case host::Kind::directory: r.type = Type::directory; break;
    case host::Kind::link: {
        const auto target = host::link_target(dir, names.back());
        r.type = target ? Type::link : Type::kept;
        r.text = target.value_or("");
        break;
    }
    case host::Kind::file:
        r.type = backup ? Type::file : Type::kept;
        if (backup) {
            // A file that the step replaces by a rename or removes keeps its
            // content under a second name; one written in place needs a
            // copy.
            const std::string name = BackupName(++backups_);
            const bool linked = change == Change::replace && host::link_file(dir, names.back(), run_.get(), name);
            if (!linked && !host::copy_file(dir, names.back(), run_.get(), name, 0600, false))
                return false;
            backups_pending_ = true;
            // Taken after the backup: a second name changes the file's time.
            const host::Entry now = host::entry_of(dir, names.back());
            r.text = name;
            r.mode = now.mode;
            r.uid = now.uid;
            r.gid = now.gid;
            r.size = now.size;
            r.inode = now.inode;
            r.mtime_s = now.mtime_s;
            r.mtime_ns = now.mtime_ns;
            r.ctime_s = now.ctime_s;
            r.ctime_ns = now.ctime_ns;
        }
        break;
    default: r.type = Type::kept; break;
    }
    stood_[key] = r.type;
    pending_.push_back(std::move(r));
    return true;
}

// Notes what stands on the way to `place`: nothing (and where), or the
// entry itself (a directory without what it holds), or a file in the way;
// a file gets its backup. False when the record cannot be kept.
bool RunRecord::note_path(const HostPlace& place, Change change)
{
    const int root = root_of(place.drive);
    if (root < 0)
        return false;
    host::Fd dir(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    std::vector<std::string> names;
    for (const std::string& name : place.names) {
        names.push_back(name);
        if (made_below(place.drive, names))
            return true;
        const host::Entry e = host::entry_of(dir.get(), name);
        const bool last = names.size() == place.names.size();
        switch (e.kind) {
        case host::Kind::missing:
            absent_.insert(PathKey(place.drive, names));
            pending_.push_back(line_of(Type::absent, place.drive, names));
            return true;
        case host::Kind::link:
            // A write through a link would land outside the drive's folder,
            // where no undo may follow.
            return false;
        case host::Kind::directory:
            if (last)
                return note(dir.get(), place.drive, names, e, false, change);
            dir = host::open_child(dir.get(), name);
            if (!dir)
                return false;
            break;
        default:
            // A file at the end, or one in the way of the directories.
            return note(dir.get(), place.drive, names, e, true, change);
        }
    }
    return true;
}

void RunRecord::before_change(const std::string& path, Change change)
{
    const std::optional<HostPlace> place = place_of(path);
    if (place && !(note_path(*place, change) && flush()))
        fail();
}

std::string RunRecord::next_work_folder_name() { return WorkFolderName(::getpid(), ++work_folders_); }

void RunRecord::before_work_folder(char drive, const std::string& name)
{
    if (!active())
        return;
    if (root_of(drive) < 0)
        fail();
    pending_.push_back(line_of(Type::work, drive, {name}));
    if (!flush())
        fail();
}

bool RunRecord::made(const std::string& path)
{
    const std::optional<HostPlace> place = place_of(path);
    return place && made_below(place->drive, place->names);
}

bool RunRecord::flush()
{
    if (pending_.empty())
        return true;
    // The backups and their names in the run folder are on the disk before
    // a line names them.
    if (backups_pending_ && !(host::sync_file_system(run_.get()) && host::sync(run_.get())))
        return false;
    backups_pending_ = false;
    std::string lines;
    for (const JournalRecord& r : pending_)
        lines += FormatRecord(r);
    if (!host::write_all(journal_.get(), lines) || ::fdatasync(journal_.get()) != 0)
        return false;
    written_.insert(written_.end(), pending_.begin(), pending_.end());
    pending_.clear();
    return true;
}

void RunRecord::fail()
{
    ErrorNotice(msg::kNoRecord);
    Abandon();
}

void RunRecord::undo()
{
    if (!active())
        return;
    // The run's own lines, as it wrote them: what lies on the disk is read
    // only by a later start.
    pending_.clear();
    stamp_.stop();
    std::map<char, int> roots;
    for (const auto& [drive, folder] : roots_)
        roots.emplace(drive, folder.get());
    const RollBackResult result = RollBack(*area_, run_.get(), written_, &roots, std::nullopt);
    const bool whole = result.complete && result.remaining.empty();
    if (whole)
        RemoveRunFolder(*area_, run_name_);
    forget();
    // Said again once the screen is gone, for the terminal's own record.
    current_program().pc().add_notice(
        whole ? "the installation was abandoned; all it had changed is undone"
              : "the installation was abandoned and could not be fully undone; the next start tries again");
}

void RunRecord::commit()
{
    if (active())
        RemoveRunFolder(*area_, run_name_);
    forget();
}

void RunRecord::forget()
{
    stamp_.stop();
    journal_ = host::Fd();
    alive_ = host::Fd();
    run_ = host::Fd();
    area_.reset();
    run_name_.clear();
    roots_.clear();
    stood_.clear();
    absent_.clear();
    pending_.clear();
    written_.clear();
    backups_pending_ = false;
    backups_ = 0;
    work_folders_ = 0;
}

} // namespace installer
