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
// A name where nothing stood is taken only while it stays free: what came
// to stand there in the meantime was put there by someone else and is not
// dropped (EEXIST).
bool put_in_place(const std::string& temp, const std::string& path, bool replaces, bool new_name)
{
    if (replaces &&
        ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    if (new_name) {
        if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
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

mode_t replacing_mode(const struct ::stat& old)
{
    return S_ISREG(old.st_mode) && old.st_uid == ::geteuid() ? old.st_mode & 0777 : new_file_mode();
}

std::string ReplacedFile::reason() const
{
    return fault_ != NameFault::none ? fault_reason(fault_) : error_text(error_);
}

bool ReplacedFile::open(const std::string& path, Mode mode, std::span<const GuardedFile> guarded)
{
    discard();
    path_ = path;
    error_ = 0;
    fault_ = NameFault::none;
    return try_open(mode, guarded);
}

bool ReplacedFile::try_open(Mode mode, std::span<const GuardedFile> guarded)
{
    const std::string& path = path_;
    // One look at the name tells all that follows: what stands there, and
    // whether it is a file that must not be written over.
    struct stat at {};
    const bool exists = ::lstat(path.c_str(), &at) == 0;
    if (exists) {
        const FileId id = file_id(at);
        for (const GuardedFile& file : guarded) {
            if (file.is(id)) {
                error_ = EPERM;
                return false;
            }
        }
        if (is_others_in_shared_folder(path, at)) {
            fault_ = S_ISLNK(at.st_mode) ? NameFault::others_link : NameFault::others_file;
            error_ = EACCES;
            return false;
        }
        if (S_ISFIFO(at.st_mode)) {
            error_ = ENXIO;
            return false;
        }
        if (!S_ISREG(at.st_mode) && !S_ISLNK(at.st_mode)) {
            if (!out_.open(path, mode, Disposition::truncate)) {
                error_ = out_.error();
                return false;
            }
            return true;
        }
    }
    // A file that may not be written is not replaced either; a link is
    // only a name, replaced whatever it points at. The owner's write bit
    // settles it for the owner without asking the system.
    const bool regular = exists && S_ISREG(at.st_mode);
    const bool owner_may_write = regular && at.st_uid == ::geteuid() && (at.st_mode & S_IWUSR) != 0;
    if (regular && !owner_may_write && ::access(path.c_str(), W_OK) != 0) {
        error_ = errno;
        return false;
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
        return false;
    replaces_ = regular;
    new_name_ = !exists;
    const mode_t wanted = exists ? replacing_mode(at) : new_file_mode();
    if (wanted != new_file_mode() && ::fchmod(out_.descriptor(), wanted) != 0) {
        error_ = errno;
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
        if (ok && !put_in_place(temp_, path_, replaces_, new_name_)) {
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
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        forget_temp_file(temp_);
    }
    temp_.clear();
}

} // namespace bag
