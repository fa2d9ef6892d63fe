// Host file operations through open directories, never following a link.
#include "installer/journal/host_tree.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace installer::host {

namespace {

// Does its work on names relative to directories held open, so that a step depends on one lookup
// and not on a whole path that may change meanwhile. Descents go through open_child, and entry_of
// turns what stat reports into an Entry whose kind decides how remove_tree, link_file and
// copy_file go on. System calls that fail show up as an empty Fd, a missing Entry or a false
// result rather than as an exception.
constexpr std::size_t kCopyChunk = 1 << 20;

Entry entry_from(const struct stat& st)
{
    Entry e;
    if (S_ISREG(st.st_mode))
        e.kind = Kind::file;
    else if (S_ISDIR(st.st_mode))
        e.kind = Kind::directory;
    else if (S_ISLNK(st.st_mode))
        e.kind = Kind::link;
    else
        e.kind = Kind::other;
    // Drops the file type bits, which `kind` already tells, and keeps set-uid, set-gid and sticky:
    // 0100644 becomes 0644.
    e.mode = st.st_mode & 07777;
    e.uid = st.st_uid;
    e.gid = st.st_gid;
    e.size = static_cast<std::uint64_t>(st.st_size);
    e.device = st.st_dev;
    e.inode = st.st_ino;
    e.mtime_s = st.st_mtim.tv_sec;
    e.mtime_ns = st.st_mtim.tv_nsec;
    e.ctime_s = st.st_ctim.tv_sec;
    e.ctime_ns = st.st_ctim.tv_nsec;
    return e;
}

// Copies what is left of `from` onto `to`, in the kernel where it can.
bool copy_bytes(int from, int to)
{
    bool kernel = true;
    std::vector<char> buffer;
    for (;;) {
        if (kernel) {
            // With null offsets the call moves the positions of both descriptors, so the read loop
            // below can take over at the byte where the kernel stopped.
            const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, kCopyChunk, 0);
            if (n == 0)
                return true;
            if (n > 0)
                continue;
            if (errno == EINTR)
                continue;
            // These errors mean that the kernel cannot do this kind of copy, and plain reads and
            // writes may still work; others, such as a full disk, end the copy.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
                return false;
            kernel = false;
        }
        if (buffer.empty())
            buffer.resize(kCopyChunk);
        const ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!write_all(to, std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            return false;
    }
}

} // namespace

Fd open_directory(const std::filesystem::path& path)
{
    return Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Fd open_child(int dir, const std::string& name)
{
    // O_NOFOLLOW guards just the last part of a path, so a name with a slash could still pass
    // through a link, and ".." would climb out of `dir`.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return Fd();
    return Fd(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

Fd open_below(int dir, std::span<const std::string> names)
{
    // A duplicate, so that replacing `here` on the way down leaves the caller's `dir` open; with
    // no names the duplicate itself is the result.
    Fd here(::fcntl(dir, F_DUPFD_CLOEXEC, 0));
    for (const std::string& name : names) {
        if (!here)
            break;
        here = open_child(here.get(), name);
    }
    return here;
}

Entry entry_of(int dir, const std::string& name)
{
    struct stat st {};
    if (name.find('/') != std::string::npos || ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Entry {};
    return entry_from(st);
}

Entry entry_of(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Entry {};
    return entry_from(st);
}

std::vector<std::string> names_in(int dir)
{
    std::vector<std::string> names;
    // Opening "." gives a read position of its own, which a duplicated descriptor would share with
    // `dir`, and closedir can then close it without touching the caller's.
    const int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return names;
    DIR* d = ::fdopendir(copy);
    // fdopendir takes over the descriptor only when it succeeds.
    if (!d) {
        ::close(copy);
        return names;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(d);
    return names;
}

std::optional<std::string> link_target(int dir, const std::string& name)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlinkat(dir, name.c_str(), target.data(), target.size());
    // readlinkat cuts a long target without saying so, hence a full buffer counts as failure: 4095
    // bytes pass, 4096 do not.
    if (n < 0 || static_cast<std::size_t>(n) >= target.size())
        return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    return target;
}

bool remove_tree(int dir, const std::string& name)
{
    const Entry e = entry_of(dir, name);
    if (e.kind == Kind::missing)
        return true;
    if (e.kind == Kind::directory) {
        Fd sub = open_child(dir, name);
        if (!sub)
            return false;
        // The inner results need no check: whatever stays behind makes the removal of this
        // directory fail, and that is what gets reported.
        for (const std::string& inner : names_in(sub.get()))
            remove_tree(sub.get(), inner);
        return ::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
    }
    return ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
}

bool link_file(int from_dir, const std::string& from, int to_dir, const std::string& to)
{
    if (from.find('/') != std::string::npos || to.find('/') != std::string::npos ||
        entry_of(from_dir, from).kind != Kind::file)
        return false;
    return ::linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) == 0;
}

bool copy_file(int from_dir, const std::string& from, int to_dir, const std::string& to, unsigned mode, bool sync_it)
{
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer. The kind is then taken
    // from the descriptor, so the file checked is the one copied.
    Fd in(::openat(from_dir, from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in || entry_of(in.get()).kind != Kind::file)
        return false;
    // An existing `to` makes this fail before the clean-up below is reached, so only a file made
    // here is ever unlinked. It stays 0600 until its content is complete.
    Fd out(::openat(to_dir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out)
        return false;
    bool ok = copy_bytes(in.get(), out.get()) && ::fchmod(out.get(), mode & 07777) == 0;
    if (ok && sync_it)
        ok = ::fsync(out.get()) == 0;
    // Some file systems report a failed write only at close, so the result counts; release() keeps
    // the Fd from closing the number a second time.
    if (::close(out.release()) != 0)
        ok = false;
    if (!ok)
        ::unlinkat(to_dir, to.c_str(), 0);
    return ok;
}

std::string read_all(int fd)
{
    std::string text;
    char buf[65536];
    for (off_t at = 0;;) {
        // pread keeps its own offset, so the descriptor's position neither matters nor moves.
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return text;
        text.append(buf, static_cast<std::size_t>(n));
        at += n;
    }
}

bool sync(int fd)
{
    return ::fsync(fd) == 0;
}

bool sync_file_system(int fd)
{
    return ::syncfs(fd) == 0;
}

} // namespace installer::host
