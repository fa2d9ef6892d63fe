// The directory and NUL rules for host paths given on command lines.
#include "bag/runtime/host_path.h"

#include <sys/stat.h>

#include "bag/runtime/path.h"

namespace bag {

std::string command_path_dir(std::string_view path)
{
    std::size_t last = path.find_last_of(kSeparators);
    if (last == std::string_view::npos)
        return {};
    return std::string(path.substr(0, last + 1));
}

std::string file_folder(const std::string& path)
{
    struct stat named {}, at {};
    // stat() follows links, so a link to a regular file keeps the link's own folder.
    if (::stat(path.c_str(), &named) != 0 || S_ISREG(named.st_mode))
        return command_path_dir(path);
    // lstat() looks at the name itself: a named pipe keeps its folder, while a link leading to a
    // pipe gets the current folder.
    if (::lstat(path.c_str(), &at) == 0 && S_ISFIFO(at.st_mode))
        return command_path_dir(path);
    return {};
}

bool is_host_path(std::string_view path)
{
    return path.find('\0') == std::string_view::npos;
}

} // namespace bag
