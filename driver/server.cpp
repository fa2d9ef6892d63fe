// The server's start (lock, stale socket, listen), its event loop and the
// answers to each kind of request.
#include "server.h"

#include "local_socket.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace driver {

namespace {

// More clients than this at once are turned away; the installer needs one.
constexpr std::size_t kMaxClients = 32;
// A client that sends requests but does not read the answers is dropped
// once this much is waiting for it.
constexpr std::size_t kMaxPendingOut = 64 * 1024;

// The signal handler writes the signal number here; the loop reads it.
int signal_pipe[2] = {-1, -1};

extern "C" void on_signal(int number)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = ::write(signal_pipe[1], &byte, 1);
    errno = saved;
}

std::string hex_word(std::uint16_t v)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", v);
    return text;
}

std::string describe(const Registers& r)
{
    return "AX=" + hex_word(r.ax) + " BX=" + hex_word(r.bx) + " CX=" + hex_word(r.cx) +
           " DX=" + hex_word(r.dx);
}

[[noreturn]] void fail(const std::string& what, int error)
{
    throw StartError(what + ": " + std::strerror(error));
}

} // namespace

void Server::catch_signals()
{
    if (signal_pipe[0] < 0 && ::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        fail("cannot set up signal handling", errno);
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

Server::Server(const ServerOptions& options, const EventLog& log)
    : options_(options), log_(log), lock_path_(options.socket_path + ".lock"), calls_(options.port)
{
    if (!socket_path_fits(options_.socket_path))
        throw StartError("socket path \"" + options_.socket_path + "\" is empty or too long");
    if (const std::string refused = check_socket_dir(options_.socket_path, true); !refused.empty())
        throw StartError(refused);
    try {
        take_lock();
        // The line is opened only once this server is the only one, so a
        // second driver never touches a device the first one reads.
        line_ = std::make_unique<Line>(options_.line);
        clear_stale_socket();
        listen_on_socket();
    } catch (...) {
        if (lock_fd_ >= 0) {
            ::unlink(lock_path_.c_str());
            ::close(lock_fd_);
        }
        throw;
    }
    log_.write("listening on " + options_.socket_path + ", line " + options_.line.text() + " on port " +
               std::to_string(options_.port));
}

Server::~Server()
{
    for (auto& c : clients_)
        ::close(c.fd);
    if (listen_fd_ >= 0) {
        ::close(listen_fd_);
        ::unlink(options_.socket_path.c_str());
    }
    // The lock file goes while it is still held: a driver that opened it
    // and locks it after this finds its name gone and takes a new one
    // (take_lock checks the name still refers to the file it locked).
    if (lock_fd_ >= 0) {
        ::unlink(lock_path_.c_str());
        ::close(lock_fd_);
    }
}

void Server::take_lock()
{
    // A driver that ends removes its lock file; one that locked the file
    // just before it went holds a lock nobody else sees, so it tries again
    // on the file that now has the name. A few tries are plenty.
    for (int attempt = 0; attempt < 8; ++attempt) {
        lock_fd_ = ::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (lock_fd_ < 0)
            fail("cannot create lock file " + lock_path_, errno);
        if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(lock_fd_);
            lock_fd_ = -1;
            if (error == EWOULDBLOCK)
                throw StartError("a driver is already running on " + options_.socket_path);
            fail("cannot lock " + lock_path_, error);
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(lock_fd_, &held) == 0 && ::stat(lock_path_.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return;
        ::close(lock_fd_);
        lock_fd_ = -1;
    }
    throw StartError("cannot take the lock " + lock_path_ + ": it keeps being replaced");
}

void Server::clear_stale_socket()
{
    struct stat info {};
    if (::lstat(options_.socket_path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return;
        fail("cannot examine " + options_.socket_path, errno);
    }
    if (!S_ISSOCK(info.st_mode))
        throw StartError(options_.socket_path + " exists and is not a socket");
    // Holding the lock means no driver of ours owns this socket; still, a
    // socket that answers belongs to someone and is left alone.
    if (const int fd = connect_local(options_.socket_path); fd >= 0) {
        ::close(fd);
        throw StartError("another program is listening on " + options_.socket_path);
    }
    if (::unlink(options_.socket_path.c_str()) != 0)
        fail("cannot remove the stale socket " + options_.socket_path, errno);
    log_.write("removed the stale socket " + options_.socket_path);
}

void Server::listen_on_socket()
{
    listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listen_fd_ < 0)
        fail("cannot create a socket", errno);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, options_.socket_path.c_str(), options_.socket_path.size() + 1);

    // The socket is created with mode 0600 so that no other user can reach
    // the driver even for a moment.
    const mode_t old_mask = ::umask(0177);
    const int rc = ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::umask(old_mask);
    if (rc != 0) {
        ::close(listen_fd_);
        listen_fd_ = -1;
        fail("cannot create socket " + options_.socket_path, error);
    }
    if (::chmod(options_.socket_path.c_str(), 0600) != 0 || ::listen(listen_fd_, 16) != 0) {
        const int saved = errno;
        ::close(listen_fd_);
        listen_fd_ = -1;
        ::unlink(options_.socket_path.c_str());
        fail("cannot listen on " + options_.socket_path, saved);
    }
}

void Server::run()
{
    while (!stopping_) {
        std::vector<pollfd> watched;
        watched.push_back({signal_pipe[0], POLLIN, 0});
        watched.push_back({listen_fd_, POLLIN, 0});
        watched.push_back({line_->watch_fd(), POLLIN, 0});
        for (const auto& c : clients_)
            watched.push_back({c.fd, static_cast<short>(c.out.empty() ? POLLIN : POLLIN | POLLOUT), 0});

        // Waiting here has no time limit on purpose: the driver idles until
        // a client, the line or a signal wakes it.
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            log_.write(std::string("poll failed: ") + std::strerror(errno));
            break;
        }

        if (watched[0].revents != 0) {
            unsigned char number = 0;
            if (::read(signal_pipe[0], &number, 1) == 1) {
                log_.write(std::string("ending on signal SIG") + ::sigabbrev_np(number));
                break;
            }
        }
        if (watched[2].revents != 0)
            line_->pump();
        note_line_end();

        for (std::size_t i = 0; i < clients_.size(); ++i)
            if (watched[3 + i].revents != 0)
                serve(clients_[i]);
        std::erase_if(clients_, [](const Connection& c) { return c.fd < 0; });

        if (watched[1].revents != 0)
            accept_clients();
    }
    if (stopping_)
        log_.write("ending on a stop request");
}

void Server::accept_clients()
{
    for (;;) {
        const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (clients_.size() >= kMaxClients) {
            log_.write("turned a client away: " + std::to_string(kMaxClients) + " are connected");
            ::close(fd);
            continue;
        }
        clients_.push_back(Connection{fd, {}, {}, false});
    }
}

void Server::serve(Connection& c)
{
    bool ended = false;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.in.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }

    while (!c.closing) {
        const Parse parsed = parse_request(c.in);
        if (parsed.state == Parse::State::incomplete)
            break;
        if (parsed.state == Parse::State::malformed) {
            log_.write("malformed request: " + parsed.problem + "; closing the connection");
            c.out += encode(Kind::error, parsed.problem);
            c.closing = true;
            c.in.clear();
            break;
        }
        c.in.erase(0, parsed.used);
        answer(c, parsed.frame);
    }

    if (ended && !c.in.empty())
        log_.write("a client left in the middle of a request (" + std::to_string(c.in.size()) +
                   " bytes of it had come)");
    if (ended) {
        ::close(c.fd);
        c.fd = -1;
        return;
    }
    flush(c);
}

void Server::answer(Connection& c, const Frame& request)
{
    switch (request.kind) {
    case Kind::call: {
        const Registers in = registers_from(request.payload);
        const Answer a = calls_.call(in, *line_);
        note_line_end();
        if (a.outcome == Outcome::unknown)
            log_.write("unknown function " + describe(in) + "; answered AX=FFFFh");
        c.out += encode_registers(a.outcome, a.out);
        break;
    }
    case Kind::status:
        c.out += encode(Kind::text, status_text());
        break;
    case Kind::stop:
        c.out += encode(Kind::text, "driver on " + options_.socket_path + " stopping");
        c.closing = true;
        stopping_ = true;
        break;
    default:
        break;
    }
}

void Server::flush(Connection& c)
{
    while (!c.out.empty()) {
        const ssize_t n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && c.out.size() <= kMaxPendingOut)
            return;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            log_.write("dropped a client that does not read its answers");
        c.closing = true;
        c.out.clear();
        break;
    }
    if (c.closing) {
        ::close(c.fd);
        c.fd = -1;
    }
}

void Server::note_line_end()
{
    if (line_end_logged_ || !line_->ended())
        return;
    line_end_logged_ = true;
    log_.write(line_->state() == "idle" ? "line file read to its end; the line stays idle"
                   : "line source went away; the line is gone once its last characters are taken");
}

std::string Server::status_text() const
{
    std::string text = "driver pid " + std::to_string(::getpid()) + " on " + options_.socket_path + "\n";
    text += "line " + options_.line.text() + " on port " + std::to_string(options_.port) + ": " +
            line_->state() + ", " + std::to_string(line_->buffered()) + " characters waiting\n";
    text += "kept: " + calls_.stored_text() + "\n";
    return text;
}

} // namespace driver
