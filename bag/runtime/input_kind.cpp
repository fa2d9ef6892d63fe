// Telling endless inputs from files and pipes by their status.
#include "bag/runtime/input_kind.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace bag {

namespace {

// The null device of the host.
constexpr unsigned kNullMajor = 1;
constexpr unsigned kNullMinor = 3;

} // namespace

bool is_refused_input(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (S_ISCHR(st.st_mode))
        return !(major(st.st_rdev) == kNullMajor && minor(st.st_rdev) == kNullMinor);
    return S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode);
}

} // namespace bag
