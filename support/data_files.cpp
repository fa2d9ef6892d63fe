// The data file search: the program's own directory, candidate directories
// from the environment and the installation prefix, and the first of them
// that holds the file.
#include "support/data_files.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace support {

namespace {

std::string with_slash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// The project's folder in one of the user's base directories: below the
// XDG variable `xdg`, else below `home_default` in HOME; empty when neither
// says where it is. A relative XDG variable is not used, as the base
// directory rules ask.
std::string user_base_dir(const char* xdg, const char* home_default)
{
    if (const char* base = std::getenv(xdg); base != nullptr && *base == '/')
        return with_slash(base) + "officemail/";
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return with_slash(home) + home_default + "officemail/";
    return {};
}

// The user's configuration directory of the project.
std::string user_config_dir() { return user_base_dir("XDG_CONFIG_HOME", ".config/"); }

// The system configuration directory. A program in /usr/bin, where the
// Debian package puts it whatever prefix the build was configured for,
// takes /etc/officemail/; any other takes the one of the configured prefix.
std::string system_config_dir(std::string program_dir)
{
    while (program_dir.size() > 1 && program_dir.back() == '/')
        program_dir.pop_back();
    if (program_dir == "/usr/bin" || program_dir == "/bin")
        return "/etc/officemail/";
    return with_slash(OM_SYSCONFDIR) + "officemail/";
}

} // namespace

std::string program_dir()
{
    std::string exe(PATH_MAX, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= exe.size())
        return {};
    exe.resize(static_cast<std::size_t>(n));
    const std::size_t slash = exe.rfind('/');
    return slash == std::string::npos ? std::string{} : exe.substr(0, slash + 1);
}

std::optional<std::string> find_data_file(const std::string& name, const std::vector<std::string>& dirs)
{
    for (const std::string& dir : dirs) {
        const std::string path = with_slash(dir) + name;
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
            return path;
    }
    return std::nullopt;
}

std::vector<std::string> config_dirs(const std::string& program_dir)
{
    std::vector<std::string> dirs{with_slash(program_dir)};
    if (std::string user = user_config_dir(); !user.empty())
        dirs.push_back(user);
    dirs.push_back(system_config_dir(program_dir));
    return dirs;
}

std::string user_data_dir() { return user_base_dir("XDG_DATA_HOME", ".local/share/"); }

std::vector<std::string> disk_set_dirs(const std::string& program_dir)
{
    std::vector<std::string> dirs;
    if (!program_dir.empty()) {
        dirs.push_back(with_slash(program_dir) + "disks/");
        dirs.push_back(with_slash(program_dir) + "../disks/");
    }
    if (std::string user = user_data_dir(); !user.empty())
        dirs.push_back(user + "disks/");
    if (!program_dir.empty())
        dirs.push_back(with_slash(program_dir) + with_slash(OM_DISKDIR_FROM_BINDIR));
    dirs.push_back(with_slash(OM_DISKDIR));
    return dirs;
}

std::vector<std::string> data_dirs(const std::string& program_dir)
{
    std::vector<std::string> dirs{with_slash(program_dir)};
    if (!program_dir.empty())
        dirs.push_back(with_slash(program_dir) + with_slash(OM_DATADIR_FROM_BINDIR) + "officemail/");
    dirs.push_back(with_slash(OM_DATADIR) + "officemail/");
    return dirs;
}

} // namespace support
