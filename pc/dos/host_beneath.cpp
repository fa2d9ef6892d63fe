// Reaching a name below a drive's folder without leaving it, and writing a
// file without writing through a second hard link.
#include "pc/dos/host_beneath.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "support/write_all.h"

#ifndef SYS_openat2
#define SYS_openat2 437
#endif
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1U << 0)
#endif

namespace pc {

namespace fs = std::filesystem;

namespace {

// The kernel's open_how and resolve flags.
struct OpenHow {
    std::uint64_t flags;
    std::uint64_t mode;
    std::uint64_t resolve;
};
constexpr std::uint64_t kResolveNoMagicLinks = 0x02;
constexpr std::uint64_t kResolveNoSymlinks = 0x04;
constexpr std::uint64_t kResolveBeneath = 0x08;

// The folder `relative` below the open folder `root`, no link on the way.
int open_folder_beneath(int root, const fs::path& relative)
{
    if (relative.empty())
        return ::fcntl(root, F_DUPFD_CLOEXEC, 3);
    OpenHow how{O_PATH | O_DIRECTORY | O_CLOEXEC, 0, kResolveBeneath | kResolveNoSymlinks | kResolveNoMagicLinks};
    long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    if (fd >= 0 || errno != ENOSYS)
        return static_cast<int>(fd);
    // A kernel without openat2: one step at a time, none through a link.
    support::UniqueFd at(::fcntl(root, F_DUPFD_CLOEXEC, 3));
    for (const fs::path& part : relative) {
        if (part == "." || part == ".." || !at.valid()) {
            errno = EXDEV;
            return -1;
        }
        at.reset(::openat(at.get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at.release();
}

bool copy_content(int from, int to)
{
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(from, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!support::write_all(to, std::string_view(buf, static_cast<std::size_t>(n))))
            return false;
    }
}

// Replaces the file `place` (whose status is `st`) by a new file of its
// own: a copy of its content unless `empty`, the same permissions (and
// owner, where that may be given), under a fresh name beside it that then
// takes its name. Gives the new file open for reading and writing.
int replace_shared(const BeneathPlace& place, const struct stat& st, bool empty)
{
    support::UniqueFd fresh;
    std::string temp;
    for (int n = 0; n < 100 && !fresh.valid(); ++n) {
        temp = "." + place.name + ".k7-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        fresh.reset(::openat(place.dir.get(), temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fresh.valid() && errno != EEXIST)
            return -1;
    }
    if (!fresh.valid())
        return -1;
    bool ok = true;
    if (!empty) {
        support::UniqueFd old(::openat(place.dir.get(), place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        ok = old.valid() && copy_content(old.get(), fresh.get());
    }
    [[maybe_unused]] int owner = ::fchown(fresh.get(), st.st_uid, st.st_gid);
    ok = ok && ::fchmod(fresh.get(), st.st_mode & 07777) == 0 &&
         ::renameat(place.dir.get(), temp.c_str(), place.dir.get(), place.name.c_str()) == 0;
    if (!ok) {
        const int saved = errno;
        ::unlinkat(place.dir.get(), temp.c_str(), 0);
        errno = saved;
        return -1;
    }
    ::lseek(fresh.get(), 0, SEEK_SET);
    return fresh.release();
}

} // namespace

std::optional<BeneathPlace> place_beneath(const fs::path& root, const fs::path& host, bool follow_last)
{
    std::error_code ec;
    const fs::path real_root = fs::canonical(root, ec);
    if (ec || host.filename().empty())
        return std::nullopt;
    fs::path target = follow_last ? fs::weakly_canonical(host, ec) : fs::canonical(host.parent_path(), ec) / host.filename();
    if (ec)
        return std::nullopt;
    const fs::path relative = target.lexically_relative(real_root);
    if (relative.empty() || *relative.begin() == ".." || relative == "." || relative.filename() == "..")
        return std::nullopt;
    support::UniqueFd top(::open(real_root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!top.valid())
        return std::nullopt;
    BeneathPlace place;
    place.dir.reset(open_folder_beneath(top.get(), relative.parent_path()));
    place.name = relative.filename().string();
    if (!place.dir.valid())
        return std::nullopt;
    return place;
}

int open_beneath(const BeneathPlace& place, int flags, mode_t mode, bool truncate)
{
    support::UniqueFd fd(::openat(place.dir.get(), place.name.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid())
        return -1;
    const bool writes = (flags & O_ACCMODE) != O_RDONLY;
    struct stat st {};
    if (!writes || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return fd.release();
    if (st.st_nlink > 1)
        return replace_shared(place, st, truncate);
    if (truncate && ::ftruncate(fd.get(), 0) != 0)
        return -1;
    return fd.release();
}

bool rename_no_replace(int from_dir, const std::string& from, int to_dir, const std::string& to)
{
    if (::syscall(SYS_renameat2, from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot tell: the name was free when DOS looked.
    return ::renameat(from_dir, from.c_str(), to_dir, to.c_str()) == 0;
}

} // namespace pc
