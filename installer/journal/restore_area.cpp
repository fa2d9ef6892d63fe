// Finding, making and checking the restore area, and its run folders.
#include "installer/journal/restore_area.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace installer {

namespace {

constexpr std::string_view kRunPrefix = "run-";

// Where the state folders of the user's programs lie; empty when neither
// XDG_STATE_HOME nor HOME says.
std::filesystem::path state_home()
{
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && *xdg == '/')
        return xdg;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return std::filesystem::path(home) / ".local" / "state";
    return {};
}

// Makes `dir` and the folders above it that are missing, each private.
bool make_private_folders(const std::filesystem::path& dir)
{
    std::filesystem::path at;
    for (const auto& part : dir) {
        at /= part;
        if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

} // namespace

std::filesystem::path RestoreAreaPath()
{
    const std::filesystem::path base = state_home();
    return base.empty() ? base : base / "officemail";
}

std::optional<RestoreArea> OpenRestoreArea(bool make)
{
    const std::filesystem::path path = RestoreAreaPath();
    if (path.empty())
        return std::nullopt;
    if (make && !make_private_folders(path))
        return std::nullopt;
    RestoreArea area;
    area.dir = host::Fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!area.dir)
        return std::nullopt;
    struct stat st {};
    if (::fstat(area.dir.get(), &st) != 0 || st.st_uid != ::geteuid())
        return std::nullopt;
    if ((st.st_mode & 077) != 0 && ::fchmod(area.dir.get(), 0700) != 0)
        return std::nullopt;
    area.path = path;
    area.device = st.st_dev;
    area.inode = st.st_ino;
    return area;
}

std::string RunFolderName(const std::filesystem::path& root)
{
    // FNV-1a over the folder's path: a name of fixed length and plain
    // characters, whatever the path holds.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : root.string()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(kRunPrefix);
    for (int shift = 60; shift >= 0; shift -= 4)
        name += kHex[(hash >> shift) & 15];
    return name;
}

bool IsRunFolderName(std::string_view name)
{
    return name.size() == kRunPrefix.size() + 16 && name.starts_with(kRunPrefix) &&
           name.find_first_not_of("0123456789abcdef", kRunPrefix.size()) == std::string_view::npos;
}

bool RemoveRunFolder(const RestoreArea& area, const std::string& name)
{
    host::Fd run = host::open_child(area.dir.get(), name);
    if (!run)
        return host::entry_of(area.dir.get(), name).kind == host::Kind::missing;
    if (::unlinkat(run.get(), kJournalName, 0) != 0 && errno != ENOENT)
        return false;
    host::sync(run.get());
    const bool removed = host::remove_tree(area.dir.get(), name);
    host::sync(area.dir.get());
    return removed;
}

} // namespace installer
