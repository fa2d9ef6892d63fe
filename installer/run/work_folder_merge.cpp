// Moving what a command left in its work folders into place on the
// drives: every name checked first, so that nothing moves when something
// stands in a name's way (a directory or a link where a file goes,
// anything but a directory where a directory goes), then each one noted
// in the journal and moved in one rename. Names are matched as DOS
// matches them, without regard to case.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "installer/journal/host_paths.h"
#include "installer/journal/run_rollback.h"
#include "installer/run/run_record.h"
#include "installer/run/work_folder_parts.h"
#include "pc/dos/dos_names.h"

namespace installer {

namespace {

struct Move {
    std::vector<std::string> from; // below the work folder
    std::string dos;               // where it goes
    bool directory = false;        // a directory that goes whole
};

// The names of a work folder's directory in the order DOS takes them when
// two give one DOS name: the one already in upper case, else the first in
// byte order.
std::vector<std::string> ordered_names(int dir)
{
    std::vector<std::string> names = host::names_in(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool a_upper = pc::dos_upper(a) == a, b_upper = pc::dos_upper(b) == b;
        return a_upper != b_upper ? a_upper : a < b;
    });
    return names;
}

// What stands on the drive at `place`; a link or a file on the way counts
// as "other", which nothing may replace.
host::Entry entry_at(int root, const HostPlace& place)
{
    if (place.names.empty())
        return host::entry_of(root);
    const host::Fd dir = host::open_below(root, all_but_last(place.names));
    if (!dir) {
        host::Entry blocked;
        blocked.kind = host::Kind::other;
        return blocked;
    }
    return host::entry_of(dir.get(), place.names.back());
}

bool unchanged_copy(const host::Entry& a, const host::Entry& b)
{
    return a.inode == b.inode && a.size == b.size && a.mtime_s == b.mtime_s && a.mtime_ns == b.mtime_ns &&
           a.ctime_s == b.ctime_s && a.ctime_ns == b.ctime_ns;
}

class Merge {
public:
    Merge(pc::Drives& drives, WorkFolder& w) : drives_(drives), w_(w) {}
    // Plans the moves of the whole folder; false when something stands in
    // the way.
    bool plan() { return plan_directory(w_.folder.get(), std::string(1, w_.drive) + ":"); }
    bool apply();

private:
    bool plan_directory(int dir, const std::string& dos);
    // Takes out of a directory that goes whole what must not reach the
    // drive, and the set-ID bits of what stays.
    void clean(int dir);

    pc::Drives& drives_;
    WorkFolder& w_;
    std::vector<std::string> from_;
    std::vector<Move> moves_;
};

bool Merge::plan_directory(int dir, const std::string& dos)
{
    std::set<std::string> seen;
    for (const std::string& name : ordered_names(dir)) {
        from_.push_back(name);
        const std::optional<std::string> dos_name = pc::dos_name_of_host(name);
        const host::Entry e = host::entry_of(dir, name);
        const CarriedFile* carried = carried_at(w_, from_);
        const bool skipped = !dos_name || !seen.insert(*dos_name).second || w_.read_only.contains(NamesKey(from_)) ||
                             (e.kind != host::Kind::file && e.kind != host::Kind::directory) ||
                             (carried && !carried->moved && unchanged_copy(carried->copy, e));
        if (!skipped) {
            const std::string path = dos + "\\" + *dos_name;
            const std::optional<HostPlace> place = HostPlaceOf(drives_, path);
            if (!place)
                return false;
            const host::Entry there = entry_at(w_.root, *place);
            if (e.kind == host::Kind::file) {
                if (there.kind != host::Kind::missing && there.kind != host::Kind::file)
                    return false;
                moves_.push_back({from_, path, false});
            } else if (there.kind == host::Kind::missing) {
                moves_.push_back({from_, path, true});
            } else if (there.kind == host::Kind::directory) {
                const host::Fd sub = host::open_child(dir, name);
                if (!sub || !plan_directory(sub.get(), path))
                    return false;
            } else {
                return false;
            }
        }
        from_.pop_back();
    }
    return true;
}

void Merge::clean(int dir)
{
    std::set<std::string> seen;
    for (const std::string& name : ordered_names(dir)) {
        const std::optional<std::string> dos_name = pc::dos_name_of_host(name);
        const host::Entry e = host::entry_of(dir, name);
        if (!dos_name || !seen.insert(*dos_name).second ||
            (e.kind != host::Kind::file && e.kind != host::Kind::directory)) {
            host::remove_tree(dir, name);
            continue;
        }
        ::fchmodat(dir, name.c_str(), SafeMode(e.mode), 0);
        if (e.kind == host::Kind::directory)
            if (const host::Fd sub = host::open_child(dir, name))
                clean(sub.get());
    }
}

bool Merge::apply()
{
    RunRecord& record = run_record();
    for (const Move& m : moves_) {
        record.before_change(m.dos, RunRecord::Change::replace);
        const std::optional<HostPlace> place = HostPlaceOf(drives_, m.dos);
        const host::Fd from = host::open_below(w_.folder.get(), all_but_last(m.from));
        const host::Fd to = place ? host::open_below(w_.root, all_but_last(place->names)) : host::Fd();
        if (!from || !to)
            return false;
        const std::string& name = m.from.back();
        if (m.directory) {
            if (const host::Fd sub = host::open_child(from.get(), name))
                clean(sub.get());
        }
        ::fchmodat(from.get(), name.c_str(), SafeMode(host::entry_of(from.get(), name).mode), 0);
        if (::renameat(from.get(), name.c_str(), to.get(), place->names.back().c_str()) != 0)
            return false;
    }
    // A file the command was handed and took away goes from the drive too.
    for (const CarriedFile& c : w_.carried) {
        if (c.moved)
            continue;
        const host::Fd in = host::open_below(w_.folder.get(), all_but_last(c.names));
        if (in && host::entry_of(in.get(), c.names.back()).kind != host::Kind::missing)
            continue;
        record.before_change(c.dos, RunRecord::Change::replace);
        const host::Fd on = host::open_below(w_.root, all_but_last(c.names));
        if (!on || (::unlinkat(on.get(), c.names.back().c_str(), 0) != 0 && errno != ENOENT))
            return false;
    }
    return true;
}

} // namespace

bool MergeWorkFolders(pc::Drives& drives, std::vector<WorkFolder>& folders)
{
    std::vector<Merge> merges;
    for (WorkFolder& w : folders) {
        merges.emplace_back(drives, w);
        if (!merges.back().plan())
            return false;
    }
    for (Merge& m : merges)
        if (!m.apply())
            return false;
    return true;
}

} // namespace installer
