// Writing a file beside the one it replaces and renaming it into place.
#include "replaced_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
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

// A name for a new file beside the old one: six characters drawn at random,
// so that a name left by a run that was cut short is unlikely to be met
// again.
std::string temp_name(const std::string& dir)
{
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 random {std::random_device {}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    std::string name = dir + "opensack.";
    for (int i = 0; i < 6; ++i)
        name += kChars[pick(random)];
    return name;
}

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
    // The new file is made empty and written without truncating it, so it
    // does not count as an emptied file that the file system must write out
    // at once; made with the usual permission bits, it needs changing only
    // when the old file had others.
    const std::string dir = bag::command_path_dir(path);
    for (int attempt = 0; !out_.is_open(); ++attempt) {
        const std::string temp = temp_name(dir);
        if (out_.open(temp, mode, bag::Disposition::create_new)) {
            temp_ = temp;
        } else if (out_.error() != EEXIST || attempt == 100) {
            error_ = out_.error();
            return false;
        }
    }
    replaces_ = exists;
    const mode_t wanted = exists ? at.st_mode & 07777 : new_file_mode();
    if (wanted != new_file_mode() && ::chmod(temp_.c_str(), wanted) != 0) {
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
        if (ok && !put_in_place(temp_, path_, replaces_)) {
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
