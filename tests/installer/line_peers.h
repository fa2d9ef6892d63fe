// The far ends of a serial line for the line monitor's tests: a
// pseudo-terminal whose other side the driver opens, and a loopback TCP
// listener the driver connects to. What a test sends goes to the driver;
// closing the far end is the line going away.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "loopback_listener.h"

namespace test_line {

// The far end of the line: what the test writes goes to the driver.
class Peer {
public:
    virtual ~Peer() = default;
    virtual std::string line_option() const = 0;
    // Called once the driver has started (it has connected or opened).
    virtual void connected() {}
    virtual void send(const std::string& bytes) = 0;
    // The far end goes away.
    virtual void close() = 0;
};

inline void write_all(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        pollfd p {fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
    }
}

class PtyPeer : public Peer {
public:
    PtyPeer()
    {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
            return;
        name_ = name;
        // The driver must not inherit the master, or the line never ends.
        ::fcntl(master_, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    }
    ~PtyPeer() override { close(); }
    std::string line_option() const override { return "serial:" + name_; }
    // The driver has its own descriptor of the terminal now: with the
    // test's closed, closing the master is the line's end.
    void connected() override
    {
        if (slave_ >= 0)
            ::close(slave_);
        slave_ = -1;
    }
    void send(const std::string& bytes) override { write_all(master_, bytes); }
    void close() override
    {
        for (int* fd : {&master_, &slave_})
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
    }

private:
    int master_ = -1, slave_ = -1;
    std::string name_;
};

class TcpPeer : public Peer {
public:
    TcpPeer() { listener_ = testing_support::loopback_listener(port_); }
    ~TcpPeer() override
    {
        close();
        ::close(listener_);
    }
    std::string line_option() const override { return "tcp:127.0.0.1:" + std::to_string(port_); }
    void connected() override
    {
        pollfd p {listener_, POLLIN, 0};
        if (::poll(&p, 1, 5000) == 1)
            peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    void send(const std::string& bytes) override { write_all(peer_, bytes); }
    void close() override
    {
        if (peer_ >= 0)
            ::close(peer_);
        peer_ = -1;
    }

private:
    int listener_ = -1, peer_ = -1;
    std::uint16_t port_ = 0;
};

enum class PeerKind { pty, tcp };

inline std::unique_ptr<Peer> make_peer(PeerKind kind)
{
    if (kind == PeerKind::pty)
        return std::make_unique<PtyPeer>();
    return std::make_unique<TcpPeer>();
}

} // namespace test_line
