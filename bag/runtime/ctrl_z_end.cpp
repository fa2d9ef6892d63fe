// Finding Ctrl-Z bytes in a file, and the part of OutFile that drops the
// ones at the end of a text file it appends to.
#include "bag/runtime/ctrl_z_end.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/dos_file.h"
#include "support/unique_fd.h"

namespace bag {

namespace {

constexpr std::size_t kBlock = std::size_t {1} << 16;

} // namespace

std::int64_t ctrl_z_at_end(int fd, std::int64_t size)
{
    char block[4096];
    std::int64_t count = 0;
    while (count < size) {
        const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(sizeof block), size - count);
        const ssize_t got = ::pread(fd, block, static_cast<std::size_t>(want), size - count - want);
        if (got != want)
            return 0;
        for (std::int64_t i = want; i > 0; --i) {
            if (block[i - 1] != kCtrlZ)
                return count + (want - i);
        }
        count += want;
    }
    return count;
}

std::int64_t ctrl_z_at_end(const std::string& path, const struct ::stat& status)
{
    if (status.st_size == 0)
        return 0;
    const support::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return 0;
    struct stat now {};
    const bool same = ::fstat(fd.get(), &now) == 0 && now.st_dev == status.st_dev && now.st_ino == status.st_ino;
    return same ? ctrl_z_at_end(fd.get(), static_cast<std::int64_t>(status.st_size)) : 0;
}

bool hides_text_after_ctrl_z(const std::string& path)
{
    // Only a regular file: a device or a pipe may never end, and opening
    // a pipe may wait for its other end.
    const support::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return false;
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
    bool after_ctrl_z = false;
    bool hidden = false;
    for (;;) {
        const ssize_t got = ::read(fd.get(), block.get(), kBlock);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        const char* at = block.get();
        const char* end = at + got;
        if (!after_ctrl_z) {
            at = static_cast<const char*>(std::memchr(at, kCtrlZ, static_cast<std::size_t>(got)));
            if (at == nullptr)
                continue;
            after_ctrl_z = true;
        }
        for (; at < end && *at == kCtrlZ; ++at) {
        }
        if (at < end) {
            hidden = true;
            break;
        }
    }
    return hidden;
}

void OutFile::drop_ctrl_z_end()
{
    if (ctrl_z_end_ == 0 || ctrl_z_dropped_)
        return;
    if (::ftruncate(fd_.get(), static_cast<off_t>(length_at_open_ - ctrl_z_end_)) == 0)
        ctrl_z_dropped_ = true;
    else
        error_ = errno;
}

bool OutFile::restore_ctrl_z_end()
{
    if (!ctrl_z_dropped_)
        return true;
    const std::string marks(static_cast<std::size_t>(ctrl_z_end_), static_cast<char>(kCtrlZ));
    // The file is appended to, so the bytes go to its end.
    if (::ftruncate(fd_.get(), static_cast<off_t>(length_at_open_ - ctrl_z_end_)) != 0 ||
        ::write(fd_.get(), marks.data(), marks.size()) != static_cast<ssize_t>(marks.size()))
        return false;
    ctrl_z_dropped_ = false;
    return true;
}

} // namespace bag
