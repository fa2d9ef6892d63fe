// Atomic replacement of a file by a copy of another, through direct file
// operations only: no text of either path ever reaches a command
// interpreter.
#include "tools/replymemo/replace_file.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/host_path.h"
#include "bag/runtime/replaced_file.h"
#include "bag/runtime/temp_files.h"
#include "support/unique_fd.h"
#include "support/write_all.h"

namespace replymemo {

namespace {

bool copy_all(int from, int to)
{
    std::array<char, 1 << 17> block;
    for (;;) {
        ssize_t got = ::read(from, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        if (!support::write_all(to, std::string_view(block.data(), static_cast<std::size_t>(got))))
            return false;
    }
}

} // namespace

int replace_file(const std::string& target, const std::string& source)
{
    if (!bag::is_host_path(target) || !bag::is_host_path(source))
        return EINVAL;
    // A symbolic link at the target's name is replaced like a file, and
    // the new file then gets the usual permission bits rather than those
    // of whatever the link points at; so does a file of another user.
    struct stat old {};
    if (::lstat(target.c_str(), &old) != 0)
        return errno;
    const mode_t mode = bag::replacing_mode(old);
    // Only a regular file has an end to copy up to: a work file that turned
    // out to be a device such as /dev/zero would fill the disk.
    struct stat from {};
    const support::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid() || ::fstat(in.get(), &from) != 0)
        return errno;
    if (!S_ISREG(from.st_mode))
        return EINVAL;

    // A name of its own beside the target keeps the rename on one file
    // system, and O_EXCL never opens an existing file. Set-user-ID and
    // set-group-ID bits are not carried over to the new content.
    support::UniqueFd out;
    int error = 0;
    const std::string temp = bag::make_temp_file(
        bag::command_path_dir(target),
        [&](const std::string& name) {
            out.reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            return out.valid() ? 0 : errno;
        },
        error);
    if (temp.empty())
        return error;
    bool ok = copy_all(in.get(), out.get()) && ::fchmod(out.get(), mode) == 0 && ::fsync(out.get()) == 0;
    error = ok ? 0 : errno;
    if (!out.close() && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok)
        ::unlink(temp.c_str());
    bag::forget_temp_file(temp);
    return ok ? 0 : (error != 0 ? error : EIO);
}

} // namespace replymemo
