// Folders opened with O_NOFOLLOW | O_DIRECTORY and checked for their owner;
// files of them compared through their descriptors.
#include "tools/bagmail/own_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/dos_file.h"
#include "bag/runtime/replaced_file.h"

namespace bagmail {

bool open_own_folder(int at, const std::string& name, mode_t mode, support::UniqueFd& folder, std::string& cause)
{
    // A link at the name makes mkdir fail with EEXIST, and the open below
    // then refuses it.
    if (::mkdirat(at, name.c_str(), mode) != 0 && errno != EEXIST) {
        cause = bag::error_text(errno);
        return false;
    }
    folder.reset(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder.valid()) {
        // A link refused gives ENOTDIR here, which would not say why.
        const int error = errno;
        const bool link = ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
        cause = bag::error_text(link ? ELOOP : error);
        return false;
    }
    if (::fstat(folder.get(), &st) != 0) {
        cause = bag::error_text(errno);
        folder.reset();
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        cause = "a folder of another user";
        folder.reset();
        return false;
    }
    return true;
}

bool open_own_file(int at, const std::string& name, support::UniqueFd& file)
{
    file.reset(::openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!file.valid() || ::fstat(file.get(), &st) != 0)
        return false;
    if (S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == bag::new_file_mode())
        return true;
    file.reset();
    return false;
}

bool same_bytes(int a, int b)
{
    struct stat sa {}, sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    const auto x = std::make_unique_for_overwrite<char[]>(bag::kReadSize);
    const auto y = std::make_unique_for_overwrite<char[]>(bag::kReadSize);
    for (off_t at = 0; at < sa.st_size;) {
        const ssize_t n = ::pread(a, x.get(), bag::kReadSize, at);
        if (n <= 0 || ::pread(b, y.get(), static_cast<std::size_t>(n), at) != n ||
            std::memcmp(x.get(), y.get(), static_cast<std::size_t>(n)) != 0)
            return false;
        at += n;
    }
    return true;
}

} // namespace bagmail
