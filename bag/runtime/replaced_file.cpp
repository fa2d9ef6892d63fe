// Writing a file beside the one it replaces and renaming it into place.
#include "bag/runtime/replaced_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/host_path.h"
#include "bag/runtime/temp_files.h"

namespace bag {

namespace {

// Gives the complete new file at `temp` the name `path`. Over an old file
// the two are exchanged and the old one, now at `temp`, is deleted: some
// file systems write the new file out to disk at once when a rename drops
// the file it replaces, which costs more than a whole small section, and
// an exchange keeps a complete file at the name all the same. Where the
// file system cannot exchange, a plain rename does the same more slowly.
bool put_in_place(const std::string& temp, const std::string& path, bool replaces)
{
    if (replaces &&
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    return ::rename(temp.c_str(), path.c_str()) == 0;
}

} // namespace

// The mask can only be read by setting it, so it is read once and put back
// at once.
mode_t new_file_mode()
{
    static const mode_t mode = [] {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        return 0666 & ~mask;
    }();
    return mode;
}

bool ReplacedFile::open(const std::string& path, Mode mode, std::span<const GuardedFile> guarded)
{
    discard();
    path_ = path;
    error_ = 0;
    // A name that comes to be taken between the look and the creation is
    // looked at once more, and then replaced.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const Opened opened = try_open(mode, guarded);
        if (opened != Opened::name_taken)
            return opened == Opened::yes;
    }
    error_ = EEXIST;
    return false;
}

ReplacedFile::Opened ReplacedFile::try_open(Mode mode, std::span<const GuardedFile> guarded)
{
    const std::string& path = path_;
    // One look at the name tells all that follows: what stands there, and
    // whether it is a file that must not be written over.
    struct stat at {};
    const bool exists = ::lstat(path.c_str(), &at) == 0;
    if (!exists) {
        // Nothing to replace: the file is made at its name at once, which
        // costs a small file far less than a temporary name and a rename.
        // Until it is complete it is the run's to remove, like a temporary
        // file: after a failed write, or on the way out after a signal.
        if (out_.open(path, mode, Disposition::create_new)) {
            direct_ = true;
            remember_temp_file(path);
            return Opened::yes;
        }
        if (out_.error() == EEXIST)
            return Opened::name_taken;
        error_ = out_.error();
        return Opened::no;
    }
    const FileId id = file_id(at);
    for (const GuardedFile& file : guarded) {
        if (file.is(id)) {
            error_ = EPERM;
            return Opened::no;
        }
    }
    if (S_ISFIFO(at.st_mode)) {
        error_ = ENXIO;
        return Opened::no;
    }
    if (!S_ISREG(at.st_mode) && !S_ISLNK(at.st_mode)) {
        if (!out_.open(path, mode, Disposition::truncate)) {
            error_ = out_.error();
            return Opened::no;
        }
        return Opened::yes;
    }
    // A file that may not be written is not replaced either; a link is
    // only a name, replaced whatever it points at. The owner's write bit
    // settles it for the owner without asking the system.
    const bool regular = S_ISREG(at.st_mode);
    const bool owner_may_write = at.st_uid == ::geteuid() && (at.st_mode & S_IWUSR) != 0;
    if (regular && !owner_may_write && ::access(path.c_str(), W_OK) != 0) {
        error_ = errno;
        return Opened::no;
    }
    // The new file is made empty and written without truncating it, so it
    // does not count as an emptied file that the file system must write out
    // at once; made with the usual permission bits, it needs changing only
    // when the old file had others.
    temp_ = make_temp_file(
        command_path_dir(path),
        [&](const std::string& name) {
            return out_.open(name, mode, Disposition::create_new) ? 0 : out_.error();
        },
        error_);
    if (temp_.empty())
        return Opened::no;
    replaces_ = regular;
    const mode_t wanted = regular ? at.st_mode & 0777 : new_file_mode();
    if (wanted != new_file_mode() && ::fchmod(out_.descriptor(), wanted) != 0) {
        error_ = errno;
        discard();
        return Opened::no;
    }
    return Opened::yes;
}

bool ReplacedFile::commit()
{
    if (!out_.is_open())
        return false;
    bool ok = out_.close();
    if (!ok)
        error_ = out_.error();
    if (direct_) {
        if (!ok)
            ::unlink(path_.c_str());
        forget_temp_file(path_);
        direct_ = false;
    }
    if (!temp_.empty()) {
        if (ok && !put_in_place(temp_, path_, replaces_)) {
            error_ = errno;
            ok = false;
        }
        if (!ok)
            ::unlink(temp_.c_str());
        forget_temp_file(temp_);
        temp_.clear();
    }
    return ok;
}

void ReplacedFile::discard()
{
    out_.close();
    if (direct_) {
        ::unlink(path_.c_str());
        forget_temp_file(path_);
        direct_ = false;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        forget_temp_file(temp_);
    }
    temp_.clear();
}

} // namespace bag
