// The directory and NUL rules for host paths given on command lines.
#include "bag/runtime/host_path.h"

#include "bag/runtime/path.h"

namespace bag {

std::string command_path_dir(std::string_view path)
{
    std::size_t last = path.find_last_of(kSeparators);
    if (last == std::string_view::npos)
        return {};
    return std::string(path.substr(0, last + 1));
}

bool is_host_path(std::string_view path)
{
    return path.find('\0') == std::string_view::npos;
}

} // namespace bag
