// The driver client: framing a request, waiting a bounded time for the
// reply, and the answer of a missing driver.
#include "client.h"

#include "kept_values.h"
#include "local_socket.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace driver {

namespace {

using Clock = std::chrono::steady_clock;

int millis_left(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool wait_for(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p {fd, events, 0};
        const int ready = ::poll(&p, 1, millis_left(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

Registers without_driver(const Registers& in)
{
    Registers out = in;
    out.ax = is_read_back(in.ah(), in.al()) ? default_kept_value(in.ah()) : 0xFFFF;
    return out;
}

Client::Client(std::string socket_path, std::chrono::milliseconds wait)
    : path_(resolve_socket_path(socket_path)), wait_(wait)
{
}

Client::~Client()
{
    disconnect();
}

void Client::disconnect()
{
    fd_.reset();
    pending_.clear();
}

std::optional<Frame> Client::exchange(const std::string& request)
{
    const auto deadline = Clock::now() + wait_;
    const bool reused = fd_.valid();
    const Attempt first = attempt(request, deadline);
    // A kept connection may belong to a driver that has since ended; when
    // it turns out dead before any answer came, a driver that now listens
    // on the socket gets the request instead.
    if (!first.frame && first.dead && reused)
        return attempt(request, deadline).frame;
    return first.frame;
}

Client::Attempt Client::attempt(const std::string& request, std::chrono::steady_clock::time_point deadline)
{
    if (!fd_.valid()) {
        // A private directory that someone else could have put a socket
        // into is not trusted: no driver answers there.
        if (!check_socket_dir(path_, false).empty())
            return {};
        // A driver whose queue of new connections is full (EAGAIN) is busy,
        // not missing: it is asked again until the deadline.
        fd_.reset(connect_local(path_));
        while (!fd_.valid() && errno == EAGAIN && millis_left(deadline) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            fd_.reset(connect_local(path_));
        }
        if (!fd_.valid())
            return {};
        // Whoever may write the socket's folder may bind a socket there:
        // only a driver of this user, or of root, is believed.
        refused_.clear();
        if (const uid_t uid = peer_uid(fd_.get()); !is_trusted_peer(uid)) {
            refused_ = "the socket " + path_ + " is served by a program of user " + std::to_string(uid) +
                       ", neither this one nor root; not trusting it";
            disconnect();
            return {};
        }
    }

    std::size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t n = ::send(fd_.get(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && wait_for(fd_.get(), POLLOUT, deadline))
            continue;
        const bool dead = n < 0 && (errno == EPIPE || errno == ECONNRESET);
        disconnect();
        return {std::nullopt, dead};
    }

    for (;;) {
        const Parse parsed = parse_reply(pending_);
        if (parsed.state == Parse::State::frame) {
            pending_.erase(0, parsed.used);
            // An error frame means the driver closes this connection; the
            // next request starts a new one.
            if (parsed.frame.kind == Kind::error)
                disconnect();
            return {parsed.frame, false};
        }
        if (parsed.state == Parse::State::malformed || !wait_for(fd_.get(), POLLIN, deadline)) {
            // A late reply must not be taken for the answer to a later call,
            // so a connection that timed out is dropped.
            disconnect();
            return {};
        }
        char buffer[512];
        const ssize_t n = ::recv(fd_.get(), buffer, sizeof buffer, 0);
        if (n > 0) {
            pending_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        const bool dead = pending_.empty() && (n == 0 || errno == ECONNRESET);
        disconnect();
        return {std::nullopt, dead};
    }
}

std::optional<Registers> Client::try_call(const Registers& in)
{
    const auto reply = exchange(encode_call(in));
    if (!reply || reply->kind != Kind::registers)
        return std::nullopt;
    return registers_from(std::string_view(reply->payload).substr(1));
}

Registers Client::call(const Registers& in)
{
    if (auto out = try_call(in))
        return *out;
    return without_driver(in);
}

std::optional<std::string> Client::status()
{
    const auto reply = exchange(encode(Kind::status, {}));
    if (!reply || reply->kind != Kind::text)
        return std::nullopt;
    return reply->payload;
}

bool Client::answers()
{
    return status().has_value();
}

std::optional<std::string> Client::stop()
{
    const auto reply = exchange(encode(Kind::stop, {}));
    disconnect();
    if (!reply || reply->kind != Kind::text)
        return std::nullopt;
    return reply->payload;
}

} // namespace driver
