// The owner tests of names in shared folders.
#include "bag/runtime/shared_folder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/dos_file.h"

namespace bag {

namespace {

// The host folder that holds `path`: the text up to its last '/', or the
// current folder.
std::string host_folder(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    // A name directly under the root, such as "/memo", has its slash at 0, where the text before
    // it would be empty and name no folder; "out/memo" gives "out".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool is_others_in_shared_folder(const std::string& path, const struct ::stat& at)
{
    const uid_t me = ::geteuid();
    if (at.st_uid == me)
        return false;
    struct stat folder {};
    // stat() follows a link to the folder, so the bits and owner tested are those of the real
    // folder. A folder that cannot be looked at counts as not shared.
    if (::stat(host_folder(path).c_str(), &folder) != 0)
        return false;
    // Mode 1777 passes both tests; 0777 lacks the sticky bit and 1755 lets neither group nor
    // others write, so neither counts as shared.
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return shared && at.st_uid != folder.st_uid;
}

NameFault append_fault(const std::string& path)
{
    struct stat at {};
    if (::lstat(path.c_str(), &at) != 0)
        return NameFault::none;   // nothing there: the open makes it, or says why not
    // Tested before the owner, since a link is refused in every folder; the owner only decides
    // which fault is told.
    if (S_ISLNK(at.st_mode))
        return is_others_in_shared_folder(path, at) ? NameFault::others_link : NameFault::link;
    if (is_others_in_shared_folder(path, at))
        return NameFault::others_file;
    return S_ISFIFO(at.st_mode) || S_ISSOCK(at.st_mode) ? NameFault::pipe : NameFault::none;
}

NameFault opened_append_fault(int fd, const std::string& path)
{
    // The status comes from the descriptor, so it is that of the file really opened, whatever the
    // name stands for by now; the path only leads to the folder.
    struct stat at {};
    if (::fstat(fd, &at) != 0)
        return NameFault::none;
    if (is_others_in_shared_folder(path, at))
        return NameFault::others_file;
    return S_ISFIFO(at.st_mode) ? NameFault::pipe : NameFault::none;
}

NameFault open_appended(OutFile& file, const std::string& path, Mode mode)
{
    // A failed open is no fault, so a caller that gets none must still ask is_open().
    if (!file.open(path, mode, Disposition::append))
        return NameFault::none;
    const NameFault fault = opened_append_fault(file.descriptor(), path);
    if (fault != NameFault::none)
        file.close();
    return fault;
}

NameFault read_fault(const std::string& path)
{
    struct stat at {};
    if (::lstat(path.c_str(), &at) != 0 || !S_ISLNK(at.st_mode))
        return NameFault::none;
    return is_others_in_shared_folder(path, at) ? NameFault::others_link : NameFault::none;
}

std::string fault_reason(NameFault fault)
{
    switch (fault) {
    case NameFault::none:
        return {};
    case NameFault::link:
        return error_text(ELOOP);
    case NameFault::others_link:
        return "a symbolic link of another user in a shared folder, which is not followed";
    case NameFault::others_file:
        return "a file of another user in a shared folder, which is not written";
    case NameFault::pipe:
        return "a named pipe or socket, which is not written to";
    }
    return {};
}

std::string fault_note(NameFault fault)
{
    return fault == NameFault::none ? std::string() : " (" + fault_reason(fault) + ")";
}

} // namespace bag
