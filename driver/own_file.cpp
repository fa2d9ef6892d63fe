// The checks made on a file the driver opens for itself: the open refuses
// a link, and the file's status, read from the descriptor, tells its owner
// and kind.
#include "driver/own_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace driver {

namespace {

// Why an open of `path` failed with `error`. A link gives ELOOP; in a
// sticky folder the system may refuse another user's link or file with
// EACCES before that, which is told as what stands there.
std::string open_failure(const std::string& what, const std::string& path, int error)
{
    struct stat info {};
    const bool named = ::lstat(path.c_str(), &info) == 0;
    if (error == ELOOP || (error == EACCES && named && S_ISLNK(info.st_mode)))
        return "the " + what + " " + path + " is a symbolic link; refusing to follow it";
    if (error == EACCES && named && info.st_uid != ::geteuid())
        return "the " + what + " " + path + " belongs to another user; refusing to use it";
    return "cannot open the " + what + " " + path + ": " + std::strerror(error);
}

} // namespace

support::UniqueFd open_own_file(const std::string& what, const std::string& path, int flags, bool regular_only,
                                std::string& refused)
{
    support::UniqueFd fd(::open(path.c_str(), flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!fd.valid()) {
        refused = open_failure(what, path, errno);
        return fd;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        refused = "cannot examine the " + what + " " + path + ": " + std::strerror(errno);
    } else if (info.st_uid != ::geteuid()) {
        refused = "the " + what + " " + path + " belongs to another user; refusing to use it";
    } else if (regular_only && !S_ISREG(info.st_mode)) {
        refused = "the " + what + " " + path + " is not a regular file; refusing to use it";
    } else {
        refused.clear();
        return fd;
    }
    return {};
}

} // namespace driver
