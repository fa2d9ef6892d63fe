// Writing a file beside the one it replaces and renaming it into place.
#include "replaced_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/host_path.h"

namespace opensack {

namespace {

// The permission bits that a newly created file gets. The mask can only
// be read by setting it, so it is read once and put back at once.
mode_t new_file_mode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

} // namespace

bool ReplacedFile::open(const std::string& path, bag::Mode mode)
{
    discard();
    path_ = path;
    error_ = 0;
    struct stat at {};
    const bool exists = ::lstat(path.c_str(), &at) == 0;
    if (exists && !S_ISREG(at.st_mode)) {
        struct stat target {};
        if (S_ISFIFO(at.st_mode) ||
            (S_ISLNK(at.st_mode) && ::stat(path.c_str(), &target) == 0 && S_ISFIFO(target.st_mode))) {
            error_ = ENXIO;
            return false;
        }
        if (!out_.open(path, mode, bag::Disposition::truncate)) {
            error_ = out_.error();
            return false;
        }
        return true;
    }
    // A file that may not be written is not replaced either.
    if (exists && ::access(path.c_str(), W_OK) != 0) {
        error_ = errno;
        return false;
    }
    std::string temp = bag::command_path_dir(path) + "opensack.XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    temp_ = temp;
    const bool mode_set = ::fchmod(fd, exists ? at.st_mode & 07777 : new_file_mode()) == 0;
    if (!mode_set)
        error_ = errno;
    ::close(fd);
    if (!mode_set || !out_.open(temp_, mode, bag::Disposition::truncate)) {
        if (error_ == 0)
            error_ = out_.error();
        discard();
        return false;
    }
    return true;
}

bool ReplacedFile::commit()
{
    if (!out_.is_open())
        return false;
    bool ok = out_.close();
    if (!ok)
        error_ = out_.error();
    if (!temp_.empty()) {
        if (ok && ::rename(temp_.c_str(), path_.c_str()) != 0) {
            error_ = errno;
            ok = false;
        }
        if (!ok)
            ::unlink(temp_.c_str());
        temp_.clear();
    }
    return ok;
}

void ReplacedFile::discard()
{
    out_.close();
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    temp_.clear();
}

} // namespace opensack
