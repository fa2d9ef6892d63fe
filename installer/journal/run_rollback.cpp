// Rolling a run back: the made things removed, then what stood there put
// back.
#include "installer/journal/run_rollback.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace installer {

namespace {

using Type = JournalRecord::Type;

class Rollback {
public:
    Rollback(const RestoreArea& area, int run, const std::vector<JournalRecord>& records,
             const std::map<char, int>* roots, std::optional<host::Time> cut_off);
    RollBackResult run();

private:
    // The directory that holds the last of `names`, or of `names` itself
    // when `whole`; no Fd when the drive or a directory on the way is gone.
    host::Fd directory_of(char drive, const std::vector<std::string>& names, bool whole) const;
    std::string shown(char drive, const std::vector<std::string>& names) const;
    bool is_area(const host::Entry& e) const;
    // Whether `e` changed after the run was cut off.
    bool later(const host::Entry& e) const { return cut_off_ && host::change_time(e) > *cut_off_; }
    // Removes what stands under `name` in `dir` as far as it is the run's;
    // `where` names it for the result.
    void remove_made(int dir, const std::string& name, const std::string& where);
    // Where a line's entry belongs: its directory, its name and what stands
    // there now; none, and the result incomplete, when the directory is gone.
    struct Place {
        host::Fd dir;
        std::string name;
        host::Entry now;
    };
    std::optional<Place> place_of(const JournalRecord& r);
    void put_back_directory(const JournalRecord& r);
    void put_back_file(const JournalRecord& r);
    void put_back_link(const JournalRecord& r);
    void set_owner(int dir, const std::string& name, const JournalRecord& r);

    const RestoreArea& area_;
    int run_;
    std::optional<host::Time> cut_off_;
    std::map<char, host::Fd> roots_;
    std::map<char, std::string> folders_;
    std::unordered_map<std::string, const JournalRecord*> stood_;
    std::vector<const JournalRecord*> absent_, work_;
    RollBackResult result_;
    int temporaries_ = 0;
};

Rollback::Rollback(const RestoreArea& area, int run, const std::vector<JournalRecord>& records,
                   const std::map<char, int>* roots, std::optional<host::Time> cut_off)
    : area_(area), run_(run), cut_off_(cut_off)
{
    // The drives first: a line counts only for a drive whose folder the
    // journal names, and only while that is still the same folder.
    std::set<char> gone;
    for (const JournalRecord& r : records) {
        if (r.type != Type::drive || folders_.contains(r.drive) || gone.contains(r.drive))
            continue;
        host::Fd root;
        if (roots) {
            const auto held = roots->find(r.drive);
            if (held != roots->end())
                root = host::Fd(::fcntl(held->second, F_DUPFD_CLOEXEC, 0));
        } else {
            // Another installer at work on the folder holds it locked; its
            // lines wait for a later start.
            root = host::open_directory(r.text);
            const host::Entry e = root ? host::entry_of(root.get()) : host::Entry {};
            if (e.device != r.device || e.inode != r.inode || ::flock(root.get(), LOCK_EX | LOCK_NB) != 0)
                root = host::Fd();
        }
        if (!root) {
            gone.insert(r.drive);
            continue;
        }
        folders_[r.drive] = r.text;
        roots_.emplace(r.drive, std::move(root));
    }
    for (const JournalRecord& r : records) {
        if (gone.contains(r.drive)) {
            result_.remaining.push_back(r);
            continue;
        }
        if (!folders_.contains(r.drive))
            continue;
        switch (r.type) {
        case Type::drive: break;
        case Type::absent: absent_.push_back(&r); break;
        case Type::work: work_.push_back(&r); break;
        default: {
            // The first line about a path tells what stood there; a file
            // kept as it was may be backed up later, before it changed.
            auto [at, added] = stood_.emplace(PathKey(r.drive, r.names), &r);
            if (!added && at->second->type == Type::kept && r.type == Type::file)
                at->second = &r;
        }
        }
    }
}

host::Fd Rollback::directory_of(char drive, const std::vector<std::string>& names, bool whole) const
{
    const auto root = roots_.find(drive);
    if (root == roots_.end() || (!whole && names.empty()))
        return host::Fd();
    return host::open_below(root->second.get(),
                            std::span<const std::string>(names.data(), names.size() - (whole ? 0 : 1)));
}

std::string Rollback::shown(char drive, const std::vector<std::string>& names) const
{
    std::string path {drive, ':'};
    for (const std::string& name : names)
        path += "\\" + name;
    return names.empty() ? path + "\\" : path;
}

bool Rollback::is_area(const host::Entry& e) const
{
    return e.kind == host::Kind::directory && e.device == area_.device && e.inode == area_.inode;
}

void Rollback::remove_made(int dir, const std::string& name, const std::string& where)
{
    const host::Entry e = host::entry_of(dir, name);
    if (e.kind == host::Kind::missing || is_area(e))
        return;
    if (e.kind == host::Kind::directory) {
        const host::Fd sub = host::open_child(dir, name);
        if (!sub) {
            result_.complete = false;
            return;
        }
        bool kept = false;
        for (const std::string& inner : host::names_in(sub.get())) {
            remove_made(sub.get(), inner, where + "\\" + inner);
            kept = kept || host::entry_of(sub.get(), inner).kind != host::Kind::missing;
        }
        // A directory that keeps something stays; so does one that changed
        // after the cut-off (its own time is taken before its entries went).
        if (kept)
            return;
        if (later(e)) {
            result_.left_alone.push_back(where);
            return;
        }
        if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            result_.complete = false;
        return;
    }
    if (later(e)) {
        result_.left_alone.push_back(where);
        return;
    }
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT)
        result_.complete = false;
}

void Rollback::set_owner(int dir, const std::string& name, const JournalRecord& r)
{
    // Only root may give a file away; anyone else keeps what is theirs, so
    // a refusal is no failure.
    const host::Entry now = host::entry_of(dir, name);
    if (now.uid != r.uid || now.gid != r.gid)
        ::fchownat(dir, name.c_str(), r.uid, r.gid, AT_SYMLINK_NOFOLLOW);
}

std::optional<Rollback::Place> Rollback::place_of(const JournalRecord& r)
{
    host::Fd dir = directory_of(r.drive, r.names, false);
    if (!dir) {
        result_.complete = false;
        return std::nullopt;
    }
    const std::string& name = r.names.back();
    const host::Entry now = host::entry_of(dir.get(), name);
    return Place {std::move(dir), name, now};
}

void Rollback::put_back_directory(const JournalRecord& r)
{
    if (r.names.empty())
        return;
    std::optional<Place> place = place_of(r);
    if (!place)
        return;
    const host::Fd& dir = place->dir;
    const std::string& name = place->name;
    const host::Entry& now = place->now;
    // The run changes no directory that stood there; one that is there is
    // left as it is, and only one that went is made again.
    if (now.kind == host::Kind::directory)
        return;
    if (now.kind != host::Kind::missing) {
        remove_made(dir.get(), name, shown(r.drive, r.names));
        if (host::entry_of(dir.get(), name).kind != host::Kind::missing)
            return;
    }
    if (::mkdirat(dir.get(), name.c_str(), SafeMode(r.mode)) != 0 ||
        ::fchmodat(dir.get(), name.c_str(), SafeMode(r.mode), 0) != 0) {
        result_.complete = false;
        return;
    }
    set_owner(dir.get(), name, r);
}

void Rollback::put_back_file(const JournalRecord& r)
{
    std::optional<Place> place = place_of(r);
    if (!place)
        return;
    const host::Fd& dir = place->dir;
    const std::string& name = place->name;
    const host::Entry& now = place->now;
    if (now.kind == host::Kind::file && now.inode == r.inode && now.ctime_s == r.ctime_s &&
        now.ctime_ns == r.ctime_ns)
        return; // still the file that stood there
    if (now.kind != host::Kind::missing && later(now)) {
        result_.left_alone.push_back(shown(r.drive, r.names));
        return;
    }
    // The backup goes in under a name of its own, hidden from DOS, and
    // replaces whatever stands there in one rename: as a second name where
    // the file system allows, else as a copy. A backup that is the file
    // itself keeps its own mode, owner and times; a copy gets those the
    // journal gives.
    const std::string temporary = ".k7undo." + std::to_string(::getpid()) + "." + std::to_string(++temporaries_);
    host::remove_tree(dir.get(), temporary);
    const host::Entry backup = host::entry_of(run_, r.text);
    const bool linked = host::link_file(run_, r.text, dir.get(), temporary);
    bool placed = linked || host::copy_file(run_, r.text, dir.get(), temporary, SafeMode(r.mode), true);
    if (!placed && now.kind == host::Kind::file) {
        // A full disk has no room for the copy beside what the run wrote
        // there; that goes first.
        ::unlinkat(dir.get(), name.c_str(), 0);
        placed = host::copy_file(run_, r.text, dir.get(), temporary, SafeMode(r.mode), true);
    }
    if (!placed) {
        result_.complete = false;
        return;
    }
    if (!linked || backup.inode != r.inode) {
        const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(r.mtime_s), static_cast<long>(r.mtime_ns)}};
        ::utimensat(dir.get(), temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
        set_owner(dir.get(), temporary, r);
        ::fchmodat(dir.get(), temporary.c_str(), SafeMode(r.mode), 0);
    }
    if (now.kind == host::Kind::directory) {
        remove_made(dir.get(), name, shown(r.drive, r.names));
        if (host::entry_of(dir.get(), name).kind != host::Kind::missing) {
            ::unlinkat(dir.get(), temporary.c_str(), 0);
            return;
        }
    }
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        result_.complete = false;
    }
}

void Rollback::put_back_link(const JournalRecord& r)
{
    std::optional<Place> place = place_of(r);
    if (!place)
        return;
    const host::Fd& dir = place->dir;
    const std::string& name = place->name;
    const host::Entry& now = place->now;
    if (now.kind == host::Kind::link && host::link_target(dir.get(), name) == r.text)
        return;
    if (now.kind != host::Kind::missing) {
        if (later(now)) {
            result_.left_alone.push_back(shown(r.drive, r.names));
            return;
        }
        remove_made(dir.get(), name, shown(r.drive, r.names));
    }
    if (::symlinkat(r.text.c_str(), dir.get(), name.c_str()) != 0)
        result_.complete = false;
}

RollBackResult Rollback::run()
{
    for (auto a = absent_.rbegin(); a != absent_.rend(); ++a) {
        const JournalRecord& r = **a;
        if (stood_.contains(PathKey(r.drive, r.names)))
            continue;
        const host::Fd dir = directory_of(r.drive, r.names, false);
        if (dir)
            remove_made(dir.get(), r.names.back(), shown(r.drive, r.names));
    }
    // The work folders hold only what the run's programs wrote there.
    for (const JournalRecord* w : work_) {
        const host::Fd dir = directory_of(w->drive, w->names, false);
        if (dir && !host::remove_tree(dir.get(), w->names.back()))
            result_.complete = false;
    }

    // Directories first, those nearer the root before those below them;
    // then the files and links into them.
    std::vector<const JournalRecord*> stood;
    for (const auto& [key, r] : stood_)
        stood.push_back(r);
    std::sort(stood.begin(), stood.end(), [](const JournalRecord* a, const JournalRecord* b) {
        const bool a_dir = a->type == Type::directory, b_dir = b->type == Type::directory;
        if (a_dir != b_dir)
            return a_dir;
        return a->names.size() < b->names.size();
    });
    for (const JournalRecord* r : stood) {
        switch (r->type) {
        case Type::directory: put_back_directory(*r); break;
        case Type::file: put_back_file(*r); break;
        case Type::link: put_back_link(*r); break;
        default: break;
        }
    }
    for (const auto& [drive, root] : roots_)
        if (!host::sync_file_system(root.get()))
            result_.complete = false;
    return std::move(result_);
}

} // namespace

RollBackResult RollBack(const RestoreArea& area, int run, const std::vector<JournalRecord>& records,
                        const std::map<char, int>* roots, std::optional<host::Time> cut_off)
{
    Rollback rollback(area, run, records, roots, cut_off);
    return rollback.run();
}

} // namespace installer
