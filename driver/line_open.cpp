// Opening the line sources: a serial device or pseudo-terminal in raw mode,
// a TCP connection to a loopback peer, and a file or named pipe.
#include "driver/line.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace driver {

namespace {

// How long a connect to the loopback peer may take before it counts as failed.
constexpr std::chrono::milliseconds kConnectLimit{3000};

[[noreturn]] void fail(const std::string& what, int error)
{
    throw LineError(what + ": " + std::strerror(error));
}

bool is_loopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr);
    }
    return false;
}

// Connects `fd` to `address`, waiting at most kConnectLimit. Returns 0 or
// the error number.
int connect_bounded(int fd, const sockaddr* address, socklen_t length)
{
    if (::connect(fd, address, length) == 0)
        return 0;
    if (errno != EINPROGRESS)
        return errno;
    pollfd p {fd, POLLOUT, 0};
    int ready = 0;
    do
        ready = ::poll(&p, 1, static_cast<int>(kConnectLimit.count()));
    while (ready < 0 && errno == EINTR);
    if (ready == 0)
        return ETIMEDOUT;
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
}

} // namespace

support::UniqueFd open_serial(const std::string& path, termios& saved)
{
    support::UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        fail("cannot open serial line " + path, errno);
    if (::tcgetattr(fd.get(), &saved) != 0)
        fail("serial line " + path + " is not a terminal device", errno);
    // Raw mode: every byte passes unchanged, with no echo, no line editing
    // and no signal characters; the modem lines do not gate reception.
    termios raw = saved;
    ::cfmakeraw(&raw);
    raw.c_cflag |= CLOCAL | CREAD;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(fd.get(), TCSANOW, &raw) != 0)
        fail("cannot put serial line " + path + " into raw mode", errno);
    return fd;
}

support::UniqueFd open_tcp(const std::string& host, std::uint16_t port)
{
    const std::string where = "tcp line " + host + ":" + std::to_string(port);
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        throw LineError("cannot resolve " + where + ": " + ::gai_strerror(rc));

    // The line is a local stand-in for the serial cable, so it may only
    // lead to this machine.
    int last_error = 0;
    bool any_loopback = false;
    support::UniqueFd fd;
    for (const addrinfo* a = found; a != nullptr && !fd.valid(); a = a->ai_next) {
        if (!is_loopback(a->ai_addr))
            continue;
        any_loopback = true;
        fd.reset(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
        if (!fd.valid()) {
            last_error = errno;
            continue;
        }
        if (const int error = connect_bounded(fd.get(), a->ai_addr, a->ai_addrlen); error != 0) {
            last_error = error;
            fd.reset();
        }
    }
    ::freeaddrinfo(found);
    if (!any_loopback)
        throw LineError(where + " is not a loopback address (127.0.0.0/8 or ::1)");
    if (!fd.valid())
        fail("cannot connect " + where, last_error);
    return fd;
}

support::UniqueFd open_file(const std::string& path, bool& regular)
{
    // Non-blocking, so that opening a named pipe does not wait for a writer.
    support::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        fail("cannot open line file " + path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        fail("cannot examine line file " + path, errno);
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
        throw LineError("line file " + path + " is neither a regular file nor a named pipe");
    regular = S_ISREG(info.st_mode);
    return fd;
}

} // namespace driver
