// What InFile and OutFile share: the open that refuses a directory and
// gives up on a FIFO once a termination signal comes, and the telling of
// files and their errors.
#include "bag/runtime/dos_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/file_open.h"
#include "bag/runtime/stop_signals.h"

namespace bag {

support::UniqueFd open_not_directory(const std::string& path, int flags, int& error, struct stat& st)
{
    support::UniqueFd fd;
    // An open that waits (a FIFO without its other end) ends when a
    // termination signal interrupts it.
    do {
        fd.reset(::open(path.c_str(), flags | O_CLOEXEC, 0666));
    } while (!fd.valid() && errno == EINTR && !stop_requested());
    if (!fd.valid()) {
        error = errno;
        return fd;
    }
    st = {};
    // A file that this open created is a new, empty regular file: nothing
    // to ask. Many small carried files make this call count.
    if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        st.st_mode = S_IFREG;
        error = 0;
        return fd;
    }
    if (::fstat(fd.get(), &st) == 0 && S_ISDIR(st.st_mode)) {
        error = EISDIR;
        return {};
    }
    error = 0;
    return fd;
}

std::string error_text(int error)
{
    // Opened with O_NOFOLLOW, a symbolic link at the name gives ELOOP.
    if (error == ELOOP)
        return "a symbolic link, which is not followed";
    return std::strerror(error);
}

bool same_file(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace bag
