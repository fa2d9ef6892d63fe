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
#include "pc/dos/dos_names.h"
#include "pc/machine/machine.h"

namespace installer {

namespace {

namespace fs = std::filesystem;
using Type = JournalRecord::Type;

std::string key_of(char drive, const std::vector<std::string>& names, std::size_t count)
{
    std::string key(1, drive);
    for (std::size_t i = 0; i < count && i < names.size(); ++i)
        key += "/" + names[i];
    return key;
}

std::string key_of(char drive, const std::vector<std::string>& names)
{
    return key_of(drive, names, names.size());
}

// Whether DOS would list `area` in one of the drive folders: it lies below
// one, and every name on the way is one that DOS shows.
bool seen_by_dos(const fs::path& area, const pc::Drives& drives)
{
    std::error_code error;
    const fs::path real_area = fs::canonical(area, error);
    if (error)
        return true;
    for (const fs::path& folder : DriveFolders(drives)) {
        const fs::path real = fs::canonical(folder, error);
        if (error)
            continue;
        const fs::path below = real_area.lexically_relative(real);
        if (below.empty() || *below.begin() == "..")
            continue;
        bool shown = true;
        for (const fs::path& part : below)
            if (part != "." && !pc::dos_name_of_host(part.string()))
                shown = false;
        if (shown)
            return true;
    }
    return false;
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

bool RunRecord::begin(pc::Drives& drives)
{
    forget();
    drives_ = &drives;
    const InstallState& state = install_state();
    area_ = OpenRestoreArea(true);
    const pc::Drive* program = drives.find(state.program_drive);
    std::error_code error;
    const fs::path root = program && program->ready() ? fs::canonical(program->host_root(), error) : fs::path();
    if (!area_ || seen_by_dos(area_->path, drives) || root.empty() || error) {
        forget();
        return false;
    }
    run_name_ = RunFolderName(root);
    if (::mkdirat(area_->dir.get(), run_name_.c_str(), 0700) != 0) {
        // A folder without a journal is what a crash left while a finished
        // run removed its folder; one with a journal belongs to another run.
        const bool exists = errno == EEXIST;
        host::Fd old = host::open_child(area_->dir.get(), run_name_);
        if (!exists || !old || host::entry_of(old.get(), kJournalName).kind != host::Kind::missing ||
            !RemoveRunFolder(*area_, run_name_) || ::mkdirat(area_->dir.get(), run_name_.c_str(), 0700) != 0) {
            run_name_.clear();
            forget();
            return false;
        }
    }
    run_ = host::open_child(area_->dir.get(), run_name_);
    if (run_)
        journal_ = host::Fd(::openat(run_.get(), kJournalName,
                                     O_RDWR | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    // The lock tells the start of another installer that this run goes on.
    if (!journal_ || ::flock(journal_.get(), LOCK_EX | LOCK_NB) != 0 ||
        !host::write_all(journal_.get(), kJournalHeader) || ::fdatasync(journal_.get()) != 0 ||
        !host::sync(run_.get()) || !host::sync(area_->dir.get())) {
        if (area_)
            RemoveRunFolder(*area_, run_name_);
        forget();
        return false;
    }
    return true;
}

std::optional<HostPlace> RunRecord::place_of(const std::string& path)
{
    if (!active())
        return std::nullopt;
    return HostPlaceOf(*drives_, path);
}

int RunRecord::root_of(const HostPlace& place)
{
    auto found = roots_.find(place.drive);
    if (found != roots_.end())
        return found->second.get();
    // The drive's line goes first, with the folder's real path: the undo
    // and the next start find the folder by it.
    std::error_code error;
    const fs::path real = fs::canonical(place.root, error);
    host::Fd root = error ? host::Fd() : host::open_directory(real);
    if (!root)
        return -1;
    JournalRecord r;
    r.type = Type::drive;
    r.drive = place.drive;
    r.text = real.string();
    pending_.push_back(r);
    return roots_.emplace(place.drive, std::move(root)).first->second.get();
}

bool RunRecord::made_below(char drive, const std::vector<std::string>& names) const
{
    for (std::size_t n = 1; n <= names.size(); ++n)
        if (absent_.contains(key_of(drive, names, n)))
            return true;
    if (names.empty() || stood_.contains(key_of(drive, names)))
        return false;
    return watched_.contains(key_of(drive, names, names.size() - 1)) || under_tree(drive, names);
}

bool RunRecord::under_tree(char drive, const std::vector<std::string>& names) const
{
    for (std::size_t n = 0; n < names.size(); ++n)
        if (trees_.contains(key_of(drive, names, n)))
            return true;
    return false;
}

bool RunRecord::note(int dir, char drive, const std::vector<std::string>& names, const host::Entry& e, bool copy)
{
    const std::string key = key_of(drive, names);
    const auto known = stood_.find(key);
    const bool upgrade = known != stood_.end() && known->second == Type::kept && e.kind == host::Kind::file && copy;
    if (known != stood_.end() && !upgrade)
        return true;
    JournalRecord r;
    r.drive = drive;
    r.names = names;
    r.mode = e.mode;
    switch (e.kind) {
    case host::Kind::directory: r.type = Type::directory; break;
    case host::Kind::link: {
        const auto target = host::link_target(dir, names.back());
        r.type = target ? Type::link : Type::kept;
        r.text = target.value_or("");
        break;
    }
    case host::Kind::file:
        r.type = copy ? Type::file : Type::kept;
        if (copy) {
            const std::string name = "b" + std::to_string(++copies_);
            if (!host::copy_file(dir, names.back(), run_.get(), name, 0600, false))
                return false;
            copies_pending_ = true;
            r.text = name;
            r.size = e.size;
            r.inode = e.inode;
            r.mtime_s = e.mtime_s;
            r.mtime_ns = e.mtime_ns;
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
// a file gets its copy. False when the record cannot be kept.
bool RunRecord::note_path(const HostPlace& place)
{
    const int root = root_of(place);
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
            absent_.insert(key_of(place.drive, names));
            pending_.push_back(line_of(Type::absent, place.drive, names));
            return true;
        case host::Kind::link:
            // A write through a link would land outside the drive's folder,
            // where no undo may follow.
            return false;
        case host::Kind::directory:
            if (last)
                return note(dir.get(), place.drive, names, e, false);
            dir = host::open_child(dir.get(), name);
            if (!dir)
                return false;
            break;
        default:
            // A file at the end, or one in the way of the directories.
            return note(dir.get(), place.drive, names, e, true);
        }
    }
    return true;
}

bool RunRecord::walk(int dir, char drive, std::vector<std::string>& names, bool deep)
{
    for (const std::string& name : host::names_in(dir)) {
        names.push_back(name);
        const host::Entry e = host::entry_of(dir, name);
        const bool area = e.kind == host::Kind::directory && e.device == area_->device && e.inode == area_->inode;
        bool ok = true;
        if (!area && !made_below(drive, names)) {
            ok = note(dir, drive, names, e, deep);
            if (ok && deep && e.kind == host::Kind::directory) {
                const host::Fd sub = host::open_child(dir, name);
                ok = sub && walk(sub.get(), drive, names, deep);
            }
        }
        names.pop_back();
        if (!ok)
            return false;
    }
    return true;
}

void RunRecord::before_change(const std::string& path)
{
    const std::optional<HostPlace> place = place_of(path);
    if (place && !(note_path(*place) && flush()))
        fail();
}

void RunRecord::before_writing_into(const std::string& directory, bool deep)
{
    const std::optional<HostPlace> place = place_of(directory);
    if (!place)
        return;
    if (!note_path(*place) || !flush())
        fail();
    // Below a directory the run made, or one already walked, whatever
    // appears is the run's; an undo takes it away without a further note.
    const std::string key = key_of(place->drive, place->names);
    if (made_below(place->drive, place->names) || under_tree(place->drive, place->names) || trees_.contains(key) ||
        (!deep && watched_.contains(key)))
        return;
    const int root = root_of(*place);
    const host::Fd dir = root < 0 ? host::Fd() : host::open_below(root, place->names);
    if (!dir)
        return;
    std::vector<std::string> names = place->names;
    // The entries first, synced; only then the line that lets an undo sweep
    // the directory, so that it never sweeps one whose entries it lacks.
    if (!walk(dir.get(), place->drive, names, deep) || !flush())
        fail();
    pending_.push_back(line_of(deep ? Type::tree : Type::watch, place->drive, place->names));
    if (!flush())
        fail();
    (deep ? trees_ : watched_).insert(key);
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
    // The copies and their names in the run folder are on the disk before
    // a line names them.
    if (copies_pending_ && !(host::sync_file_system(run_.get()) && host::sync(run_.get())))
        return false;
    copies_pending_ = false;
    std::string lines;
    for (const JournalRecord& r : pending_)
        lines += FormatRecord(r);
    pending_.clear();
    return host::write_all(journal_.get(), lines) && ::fdatasync(journal_.get()) == 0;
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
    pending_.clear();
    const std::vector<JournalRecord> records = ParseJournal(host::read_all(journal_.get()));
    if (RollBack(*area_, run_.get(), records))
        RemoveRunFolder(*area_, run_name_);
    forget();
}

void RunRecord::commit()
{
    if (active())
        RemoveRunFolder(*area_, run_name_);
    forget();
}

void RunRecord::forget()
{
    journal_ = host::Fd();
    run_ = host::Fd();
    area_.reset();
    run_name_.clear();
    roots_.clear();
    stood_.clear();
    absent_.clear();
    watched_.clear();
    trees_.clear();
    pending_.clear();
    copies_pending_ = false;
    copies_ = 0;
}

} // namespace installer
