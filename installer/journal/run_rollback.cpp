// Rolling a run back: the made things removed, then what stood there put
// back.
#include "installer/journal/run_rollback.h"

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace installer {

namespace {

using Type = JournalRecord::Type;

std::string key_of(char drive, const std::vector<std::string>& names)
{
    std::string key(1, drive);
    for (const std::string& name : names)
        key += "/" + name;
    return key;
}

host::Kind kind_of(Type type)
{
    switch (type) {
    case Type::directory: return host::Kind::directory;
    case Type::file: return host::Kind::file;
    case Type::link: return host::Kind::link;
    default: return host::Kind::other;
    }
}

class Rollback {
public:
    Rollback(const RestoreArea& area, int run, const std::vector<JournalRecord>& records);
    bool run();

private:
    // The directory that holds the last of `names`, or of `names` itself
    // when `whole`; no Fd when the drive or a directory on the way is gone.
    host::Fd directory_of(char drive, const std::vector<std::string>& names, bool whole) const;
    bool is_area(int dir, const std::string& name) const;
    void sweep(char drive, std::vector<std::string>& names, bool deep);
    void put_back_directory(const JournalRecord& r);
    void put_back_file(const JournalRecord& r);
    void put_back_link(const JournalRecord& r);

    const RestoreArea& area_;
    int run_;
    std::map<char, host::Fd> roots_;
    std::unordered_map<std::string, const JournalRecord*> stood_;
    std::vector<const JournalRecord*> absent_, watches_;
    bool ok_ = true;
    int temporaries_ = 0;
};

Rollback::Rollback(const RestoreArea& area, int run, const std::vector<JournalRecord>& records)
    : area_(area), run_(run)
{
    for (const JournalRecord& r : records) {
        switch (r.type) {
        case Type::drive:
            if (!roots_.contains(r.drive)) {
                host::Fd root = host::open_directory(r.text);
                if (!root)
                    ok_ = false;
                roots_.emplace(r.drive, std::move(root));
            }
            break;
        case Type::absent: absent_.push_back(&r); break;
        case Type::watch:
        case Type::tree: watches_.push_back(&r); break;
        default: {
            // The first line about a path tells what stood there; a file
            // kept as it was may be copied later, before a program could
            // change it.
            auto [at, added] = stood_.emplace(key_of(r.drive, r.names), &r);
            if (!added && at->second->type == Type::kept && r.type == Type::file)
                at->second = &r;
        }
        }
    }
}

host::Fd Rollback::directory_of(char drive, const std::vector<std::string>& names, bool whole) const
{
    const auto root = roots_.find(drive);
    if (root == roots_.end() || !root->second || (!whole && names.empty()))
        return host::Fd();
    return host::open_below(root->second.get(),
                            std::span<const std::string>(names.data(), names.size() - (whole ? 0 : 1)));
}

bool Rollback::is_area(int dir, const std::string& name) const
{
    const host::Entry e = host::entry_of(dir, name);
    return e.kind == host::Kind::directory && e.device == area_.device && e.inode == area_.inode;
}

void Rollback::sweep(char drive, std::vector<std::string>& names, bool deep)
{
    const host::Fd dir = directory_of(drive, names, true);
    if (!dir)
        return;
    for (const std::string& name : host::names_in(dir.get())) {
        if (is_area(dir.get(), name))
            continue;
        names.push_back(name);
        const auto stood = stood_.find(key_of(drive, names));
        const host::Kind now = host::entry_of(dir.get(), name).kind;
        if (stood == stood_.end()) {
            if (!host::remove_tree(dir.get(), name))
                ok_ = false;
        } else if (stood->second->type != Type::kept && kind_of(stood->second->type) != now) {
            // Something else stands there now; what stood there comes back
            // below.
            if (!host::remove_tree(dir.get(), name))
                ok_ = false;
        } else if (deep && now == host::Kind::directory) {
            sweep(drive, names, deep);
        }
        names.pop_back();
    }
}

void Rollback::put_back_directory(const JournalRecord& r)
{
    const host::Fd dir = directory_of(r.drive, r.names, false);
    if (r.names.empty())
        return;
    if (!dir) {
        ok_ = false;
        return;
    }
    const std::string& name = r.names.back();
    const host::Entry now = host::entry_of(dir.get(), name);
    if (now.kind != host::Kind::directory) {
        if (!host::remove_tree(dir.get(), name) || ::mkdirat(dir.get(), name.c_str(), r.mode) != 0) {
            ok_ = false;
            return;
        }
    }
    if (host::entry_of(dir.get(), name).mode != r.mode && ::fchmodat(dir.get(), name.c_str(), r.mode, 0) != 0)
        ok_ = false;
}

void Rollback::put_back_file(const JournalRecord& r)
{
    const host::Fd dir = directory_of(r.drive, r.names, false);
    if (!dir) {
        ok_ = false;
        return;
    }
    const std::string& name = r.names.back();
    const host::Entry now = host::entry_of(dir.get(), name);
    if (now.kind == host::Kind::file && now.inode == r.inode && now.size == r.size && now.mtime_s == r.mtime_s &&
        now.mtime_ns == r.mtime_ns) {
        if (now.mode != r.mode && ::fchmodat(dir.get(), name.c_str(), r.mode, 0) != 0)
            ok_ = false;
        return;
    }
    // The copy goes in under a name of its own, hidden from DOS, and
    // replaces whatever stands there in one rename.
    const std::string temporary = ".k7undo." + std::to_string(::getpid()) + "." + std::to_string(++temporaries_);
    host::remove_tree(dir.get(), temporary);
    if (!host::copy_file(run_, r.text, dir.get(), temporary, r.mode, true)) {
        ok_ = false;
        return;
    }
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(r.mtime_s), static_cast<long>(r.mtime_ns)}};
    ::utimensat(dir.get(), temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (now.kind == host::Kind::directory)
        host::remove_tree(dir.get(), name);
    if (::renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) != 0) {
        ::unlinkat(dir.get(), temporary.c_str(), 0);
        ok_ = false;
    }
}

void Rollback::put_back_link(const JournalRecord& r)
{
    const host::Fd dir = directory_of(r.drive, r.names, false);
    if (!dir) {
        ok_ = false;
        return;
    }
    const std::string& name = r.names.back();
    if (host::entry_of(dir.get(), name).kind == host::Kind::link && host::link_target(dir.get(), name) == r.text)
        return;
    if (!host::remove_tree(dir.get(), name) || ::symlinkat(r.text.c_str(), dir.get(), name.c_str()) != 0)
        ok_ = false;
}

bool Rollback::run()
{
    for (auto a = absent_.rbegin(); a != absent_.rend(); ++a) {
        const JournalRecord& r = **a;
        if (stood_.contains(key_of(r.drive, r.names)))
            continue;
        const host::Fd dir = directory_of(r.drive, r.names, false);
        if (dir && !is_area(dir.get(), r.names.back()) && !host::remove_tree(dir.get(), r.names.back()))
            ok_ = false;
    }
    for (const JournalRecord* w : watches_) {
        std::vector<std::string> names = w->names;
        sweep(w->drive, names, w->type == Type::tree);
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
        if (root && !host::sync_file_system(root.get()))
            ok_ = false;
    return ok_;
}

} // namespace

bool RollBack(const RestoreArea& area, int run, const std::vector<JournalRecord>& records)
{
    Rollback rollback(area, run, records);
    return rollback.run();
}

} // namespace installer
