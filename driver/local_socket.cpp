// Socket path resolution and the local connect shared by the driver and
// its clients.
#include "local_socket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace driver {

std::string socket_path_from_environment()
{
    if (const char* given = std::getenv("INSTALLER_DRIVER"); given != nullptr && *given != '\0')
        return given;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime != '\0')
        return std::string(runtime) + "/" + kSocketName;
    return {};
}

std::string resolve_socket_path(const std::string& given)
{
    return given.empty() ? socket_path_from_environment() : given;
}

bool socket_path_fits(const std::string& path)
{
    return !path.empty() && path.size() < sizeof(sockaddr_un::sun_path);
}

int connect_local(const std::string& path)
{
    if (!socket_path_fits(path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

} // namespace driver
