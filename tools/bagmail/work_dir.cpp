// The private work folder: made with mkdtemp, emptied and removed at the end.
#include "tools/bagmail/work_dir.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace bagmail {

bool WorkDir::make(const std::string& base)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string where = !base.empty() ? base : tmp && *tmp ? tmp : "/tmp";
    std::vector<char> name(where.begin(), where.end());
    for (char c : std::string_view("/bagmail-work.XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    if (!::mkdtemp(name.data())) {
        error_ = errno;
        return false;
    }
    path_ = name.data();
    return true;
}

void WorkDir::remove()
{
    if (path_.empty())
        return;
    // Only this run writes here, and only plain files.
    if (DIR* dir = ::opendir(path_.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                ::unlink(file(name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(path_.c_str());
    path_.clear();
}

} // namespace bagmail
