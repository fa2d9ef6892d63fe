// Socket path resolution and the local connect shared by the driver and
// its clients.
#include "local_socket.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "support/unique_fd.h"

namespace driver {

// Settles on one socket path, vets the fallback directory and makes the client's connection. A
// path that is given wins; otherwise the environment is consulted, ending at the directory built
// here. check_socket_dir builds that directory again to recognise the fallback, so TMPDIR and the
// effective user must stay the same between resolving and checking.
std::string private_socket_dir()
{
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp == '/')
        base = tmp;
    // Trailing slashes go, but a lone "/" stays: for user 1000, "/var/tmp//" gives
    // "/var/tmp/commdrv-1000" and "/" gives "/commdrv-1000".
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    if (base != "/")
        base += '/';
    return base + "commdrv-" + std::to_string(::geteuid());
}

std::string socket_path_from_environment()
{
    if (const char* given = std::getenv("INSTALLER_DRIVER"); given != nullptr && *given != '\0')
        return given;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
        return std::string(runtime) + "/" + kSocketName;
    return private_socket_dir() + "/" + kSocketName;
}

std::string check_private_dir(const std::string& dir, bool create)
{
    // lstat describes a link itself rather than its target, so a link to a directory fails the
    // S_ISDIR test below.
    struct stat info {};
    if (::lstat(dir.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return "cannot examine " + dir + ": " + std::strerror(errno);
        if (!create)
            return {};
        if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create " + dir + ": " + std::strerror(errno);
        // Made now or by a rival a moment ago: either way it is examined
        // as it stands, since the umask or the rival may have chosen its mode.
        if (::lstat(dir.c_str(), &info) != 0)
            return "cannot examine " + dir + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode))
        return dir + " is not a directory; refusing to use it";
    if (info.st_uid != ::geteuid())
        return dir + " belongs to another user; refusing to use it";
    // Any group or other bit refuses the directory: 0750 & 077 leaves 050, while 0700 leaves 0.
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
        return dir + " has mode " + mode + ", not 700; refusing to use it";
    }
    return {};
}

std::string check_socket_dir(const std::string& socket_path, bool create)
{
    const std::string dir = private_socket_dir();
    if (socket_path != dir + "/" + kSocketName)
        return {};
    return check_private_dir(dir, create);
}

std::string resolve_socket_path(const std::string& given)
{
    return given.empty() ? socket_path_from_environment() : given;
}

bool socket_path_fits(const std::string& path)
{
    // The comparison is strict because the terminating NUL needs a byte too: with Linux's 108-byte
    // sun_path, 107 characters is the longest path.
    return !path.empty() && path.size() < sizeof(sockaddr_un::sun_path);
}

uid_t peer_uid(int fd)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    // The -1 given on failure matches neither root nor an ordinary user's id, so is_trusted_peer
    // turns such a peer away.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return static_cast<uid_t>(-1);
    return peer.uid;
}

bool is_trusted_peer(uid_t uid) { return uid == ::geteuid() || uid == 0; }

int connect_local(const std::string& path)
{
    // An empty path also ends here and reports ENAMETOOLONG.
    if (!socket_path_fits(path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The extra byte copies the NUL, which the length check above has left room for.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    support::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return -1;
    // A failed connect's errno stays for the caller: the owner keeps it.
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return -1;
    // Ownership passes to the caller, who must close the descriptor.
    return fd.release();
}

} // namespace driver
