// The server's start (lock, log, stale socket, listen), its event loop and
// the answers to each kind of request.
#include "driver/server.h"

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

#include "driver/local_socket.h"
#include "driver/own_file.h"

namespace driver {

namespace {

// More clients than this at once make room by closing the one heard from
// least recently; the installer needs one.
constexpr std::size_t kMaxClients = 32;
// What is read from one client before its requests are taken: a client
// that sends without pause gets no more than this at each turn of the loop,
// so the others are served between its turns.
constexpr std::size_t kMaxPendingIn = 64 * 1024;
// Requests are taken from a client only while less than this waits to be
// sent to it; a client that does not read its answers is dropped once this
// much cannot be sent.
constexpr std::size_t kMaxPendingOut = 64 * 1024;
// How long a request may stay half sent before its client is dropped.
constexpr std::chrono::seconds kRequestLimit {3};
// How many connections one turn of the loop accepts at the most.
constexpr std::size_t kAcceptsPerTurn = 2 * kMaxClients;

// The signal handler writes the signal number here, for the poll, and
// into the flag, for the loop between clients.
int signal_pipe[2] = {-1, -1};
volatile std::sig_atomic_t signal_seen = 0;

extern "C" void on_signal(int number)
{
    const int saved = errno;
    signal_seen = number;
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

Server::Server(const ServerOptions& options)
    : options_(options), lock_path_(options.socket_path + ".lock"), calls_(options.port)
{
    if (!socket_path_fits(options_.socket_path))
        throw StartError("socket path \"" + options_.socket_path + "\" is empty or too long");
    if (const std::string refused = check_socket_dir(options_.socket_path, true); !refused.empty())
        throw StartError(refused);
    try {
        take_lock();
        open_log();
        // The line is opened only once this server is the only one, so a
        // second driver never touches a device the first one reads.
        line_ = std::make_unique<Line>(options_.line);
        clear_stale_socket();
        listen_on_socket();
    } catch (...) {
        // The lock file goes while it is still held, as in ~Server(); the
        // descriptors close as the members go.
        if (lock_fd_.valid())
            ::unlink(lock_path_.c_str());
        throw;
    }
    log_.write("listening on " + options_.socket_path + ", line " + options_.line.text() + " on port " +
               std::to_string(options_.port));
}

Server::~Server()
{
    clients_.clear();
    if (listen_fd_.valid()) {
        listen_fd_.reset();
        ::unlink(options_.socket_path.c_str());
    }
    // The lock file goes while it is still held: a driver that opened it
    // and locks it after this finds its name gone and takes a new one
    // (take_lock checks the name still refers to the file it locked). The
    // lock, and then the log, close as the members go.
    if (lock_fd_.valid())
        ::unlink(lock_path_.c_str());
}

void Server::take_lock()
{
    // A driver that ends removes its lock file; one that locked the file
    // just before it went holds a lock nobody else sees, so it tries again
    // on the file that now has the name. A few tries are plenty.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string refused;
        lock_fd_ = open_own_file("lock file", lock_path_, O_RDWR | O_CREAT, true, refused);
        if (!lock_fd_.valid())
            throw StartError(refused);
        if (::flock(lock_fd_.get(), LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            lock_fd_.reset();
            if (error == EWOULDBLOCK)
                throw StartError("a driver is already running on " + options_.socket_path);
            fail("cannot lock " + lock_path_, error);
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(lock_fd_.get(), &held) == 0 && ::stat(lock_path_.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            return;
        lock_fd_.reset();
    }
    throw StartError("cannot take the lock " + lock_path_ + ": it keeps being replaced");
}

// The log is opened only by the driver that holds the lock, and in the
// way of the lock file: a link or another user's file at its name is
// refused before anything is written.
void Server::open_log()
{
    if (options_.log_path.empty())
        return;
    std::string refused;
    support::UniqueFd fd =
        open_own_file("log file", options_.log_path, O_WRONLY | O_CREAT | O_APPEND, false, refused);
    if (!fd.valid())
        throw StartError(refused);
    log_ = EventLog(fd.get());
    log_fd_ = std::move(fd);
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
    if (const support::UniqueFd peer(connect_local(options_.socket_path)); peer.valid())
        throw StartError("another program is listening on " + options_.socket_path);
    if (::unlink(options_.socket_path.c_str()) != 0)
        fail("cannot remove the stale socket " + options_.socket_path, errno);
    log_.write("removed the stale socket " + options_.socket_path);
}

void Server::listen_on_socket()
{
    listen_fd_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listen_fd_.valid())
        fail("cannot create a socket", errno);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, options_.socket_path.c_str(), options_.socket_path.size() + 1);

    // The socket is created with mode 0600 so that no other user can reach
    // the driver even for a moment.
    const mode_t old_mask = ::umask(0177);
    const int rc = ::bind(listen_fd_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::umask(old_mask);
    if (rc != 0) {
        listen_fd_.reset();
        fail("cannot create socket " + options_.socket_path, error);
    }
    if (::chmod(options_.socket_path.c_str(), 0600) != 0 || ::listen(listen_fd_.get(), 16) != 0) {
        const int saved = errno;
        listen_fd_.reset();
        ::unlink(options_.socket_path.c_str());
        fail("cannot listen on " + options_.socket_path, saved);
    }
}

void Server::run()
{
    while (!stopping_ && signal_seen == 0) {
        std::vector<pollfd> watched;
        watched.push_back({signal_pipe[0], POLLIN, 0});
        watched.push_back({listen_fd_.get(), POLLIN, 0});
        watched.push_back({line_->watch_fd(), POLLIN, 0});
        for (const auto& c : clients_)
            watched.push_back({c.fd.get(), static_cast<short>(c.out.empty() ? POLLIN : POLLIN | POLLOUT), 0});

        // Without half-sent requests the wait has no time limit: the driver
        // idles until a client, the line or a signal wakes it.
        if (::poll(watched.data(), watched.size(), poll_timeout()) < 0) {
            if (errno == EINTR)
                continue;
            log_.write(std::string("poll failed: ") + std::strerror(errno));
            break;
        }
        if (watched[0].revents != 0)
            break;
        if (watched[2].revents != 0)
            line_->pump();
        note_line_end();

        // A signal is noticed between any two clients, however busy they
        // keep the driver.
        for (std::size_t i = 0; i < clients_.size() && signal_seen == 0; ++i)
            if (watched[3 + i].revents != 0)
                serve(clients_[i], watched[3 + i].revents);
        drop_stalled();
        faults_.flush_due();
        std::erase_if(clients_, [](const Connection& c) { return !c.fd.valid(); });

        if (watched[1].revents != 0 && signal_seen == 0)
            accept_clients();
    }
    faults_.flush_all();
    if (signal_seen != 0)
        log_.write(std::string("ending on signal SIG") + ::sigabbrev_np(signal_seen));
    else if (stopping_)
        log_.write("ending on a stop request");
}

int Server::poll_timeout() const
{
    // The first half-sent request to time out, or the first count of
    // client faults to log.
    std::optional<Clock::time_point> first = faults_.next_due();
    for (const auto& c : clients_)
        if (!c.in.empty() && (!first || c.partial + kRequestLimit < *first))
            first = c.partial + kRequestLimit;
    if (!first)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*first - Clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

void Server::accept_clients()
{
    for (std::size_t accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
        support::UniqueFd fd(::accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.valid())
            return;
        // The socket's mode keeps other users out; root is let in, and
        // anyone else who reaches it through a descriptor passed on is not.
        if (const uid_t uid = peer_uid(fd.get()); !is_trusted_peer(uid)) {
            faults_.note(ClientFault::other_user,
                         "turned away a client of user " + std::to_string(uid) + ", which is neither this one nor root");
            continue;
        }
        if (clients_.size() >= kMaxClients)
            make_room();
        const auto now = Clock::now();
        clients_.push_back(Connection{std::move(fd), {}, {}, false, now, now});
    }
}

// Room for one more client: the one heard from least recently goes. A
// client of the driver library that is idle makes a new connection for its
// next call, so only clients that hold a connection without using it lose.
void Server::make_room()
{
    auto oldest = std::min_element(clients_.begin(), clients_.end(),
                                   [](const Connection& a, const Connection& b) { return a.heard < b.heard; });
    clients_.erase(oldest);
    if (!room_made_logged_) {
        room_made_logged_ = true;
        log_.write(std::to_string(kMaxClients) +
                   " clients are connected: closing the one heard from least recently for each new one");
    }
}

void Server::serve(Connection& c, short events)
{
    const bool ended = (events & (POLLIN | POLLHUP | POLLERR)) != 0 && receive(c);
    take_requests(c);
    if (ended) {
        if (!c.in.empty())
            faults_.note(ClientFault::left_mid_request, "a client left in the middle of a request (" +
                                                            std::to_string(c.in.size()) + " bytes of it had come)");
        c.fd.reset();
        return;
    }
    flush(c);
}

// Reads what the client has sent, up to kMaxPendingIn bytes held; true
// when the client has gone.
bool Server::receive(Connection& c)
{
    while (c.in.size() < kMaxPendingIn) {
        char buffer[16 * 1024];
        const std::size_t room = std::min(sizeof buffer, kMaxPendingIn - c.in.size());
        const ssize_t n = ::recv(c.fd.get(), buffer, room, 0);
        if (n > 0) {
            if (c.in.empty())
                c.partial = Clock::now();
            c.in.append(buffer, static_cast<std::size_t>(n));
            c.heard = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
    return false;
}

// Answers the whole requests at the front of what has come, while the
// answers waiting for the client stay below their limit. The requests are
// looked at where they lie and the buffer is moved once at the end, so a
// buffer full of small requests costs time in proportion to its size.
void Server::take_requests(Connection& c)
{
    std::size_t used = 0;
    while (!c.closing && c.out.size() < kMaxPendingOut) {
        const Parse parsed = parse_request(std::string_view(c.in).substr(used));
        if (parsed.state == Parse::State::incomplete)
            break;
        if (parsed.state == Parse::State::malformed) {
            faults_.note(ClientFault::malformed, "malformed request: " + parsed.problem + "; closing the connection");
            c.out += encode(Kind::error, parsed.problem);
            c.closing = true;
            used = c.in.size();
            break;
        }
        used += parsed.used;
        answer(c, parsed.frame);
    }
    c.in.erase(0, used);
    if (used > 0)
        c.partial = Clock::now();
}

void Server::answer(Connection& c, const Frame& request)
{
    switch (request.kind) {
    case Kind::call: {
        const Registers in = registers_from(request.payload);
        const Answer a = calls_.call(in, *line_);
        note_line_end();
        // Each unknown function is logged the first time only, so that a
        // client calling them without end cannot fill the disk.
        if (a.outcome == Outcome::unknown && !unknown_logged_[in.ax]) {
            unknown_logged_[in.ax] = true;
            log_.write("unknown function " + describe(in) + "; answered AX=FFFFh (not logged again)");
        }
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
        const ssize_t n = ::send(c.fd.get(), c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && c.out.size() < kMaxPendingOut)
            return;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            drop(c, ClientFault::not_reading, "dropped a client that sends requests but does not read the answers");
            return;
        }
        c.closing = true;
        c.out.clear();
        break;
    }
    if (c.closing)
        c.fd.reset();
}

void Server::drop(Connection& c, ClientFault kind, const std::string& why)
{
    faults_.note(kind, why);
    c.fd.reset();
}

// A request that has stayed half sent past the limit will not be
// finished: its client goes, so that stalled clients cannot keep the
// places of others.
void Server::drop_stalled()
{
    const auto now = Clock::now();
    for (auto& c : clients_)
        if (c.fd.valid() && !c.in.empty() && now - c.partial >= kRequestLimit)
            drop(c, ClientFault::stalled, "dropped a client whose request stayed unfinished for " +
                        std::to_string(kRequestLimit.count()) + " s (" + std::to_string(c.in.size()) +
                        " bytes of it had come)");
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
