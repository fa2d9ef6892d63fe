// The serial line through the real driver: bytes from a pseudo-terminal, a
// loopback TCP peer, a named pipe and a file arrive in order, none lost or
// doubled, and a source that goes away makes the line gone only after its
// last character has been taken.
#include "driver_process.h"

#include "driver/calls.h"
#include "driver/client.h"
#include "test_support.h"
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using driver::Client;
using driver::Registers;
using driver_test::DriverProcess;
using driver_test::eventually;
using testing_support::TempDir;

// Every byte value, twice, so that a raw-mode fault (a control character
// eaten or translated) or a reordering shows.
std::string all_bytes()
{
    std::string bytes;
    for (int round = 0; round < 2; ++round)
        for (int b = 0; b < 256; ++b)
            bytes.push_back(static_cast<char>(b));
    return bytes;
}

// Receives until `count` characters have come, the line is gone, or the
// time is up.
std::string receive(Client& client, std::size_t count, std::uint16_t port = 0)
{
    std::string got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        const Registers out = client.call({0x0200, 0, 0, port});
        if (out.ax == driver::kNoLine)
            break;
        if ((out.ax & 0x8000) == 0)
            got.push_back(static_cast<char>(out.ax & 0xFF));
    }
    return got;
}

bool line_gone(Client& client)
{
    return eventually([&] { return client.call({0x0300, 0, 0, 0}).ax == driver::kNoLine; });
}

class PseudoTerminal {
public:
    PseudoTerminal()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            name_ = ::ptsname(master_);
    }
    ~PseudoTerminal() { close(); }
    const std::string& slave() const { return name_; }
    void write(const std::string& bytes) const
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                return;
            done += static_cast<std::size_t>(n);
        }
    }
    void close()
    {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    std::string name_;
};

TEST(DriverLine, PseudoTerminalBytesArriveRawAndInOrderThenTheLineGoes)
{
    TempDir dir;
    PseudoTerminal pty;
    ASSERT_FALSE(pty.slave().empty());
    DriverProcess driver(dir / "d.sock", dir / "d.log", {"--line", "serial:" + pty.slave()});
    ASSERT_TRUE(driver.ready()) << driver.output();
    Client client(dir / "d.sock");

    EXPECT_EQ(client.call({0x0E00, 0, 0, 0}).ax, 0x0000);
    // Nothing sent yet: the line is there, nothing waits, a receive times out.
    EXPECT_EQ(client.call({0x0300, 0, 0, 0}).ax, 0x60B0);
    EXPECT_EQ(client.call({0x0200, 0, 0, 0}).ax, 0x8000);

    const std::string sent = all_bytes();
    pty.write(sent);
    EXPECT_TRUE(eventually([&] { return (client.call({0x0300, 0, 0, 0}).ax >> 8) & 1; }));
    EXPECT_EQ(receive(client, sent.size()), sent);
    EXPECT_EQ(client.call({0x0300, 0, 0, 0}).ax, 0x60B0);

    pty.close();
    EXPECT_TRUE(line_gone(client));
    EXPECT_EQ(client.call({0x0200, 0, 0, 0}).ax, 0xFFFF);
    // The port itself is still named: the line was there and went away.
    EXPECT_EQ(client.call({0x0E00, 0, 0, 0}).ax, 0x0000);
}

// A loopback listener for the driver to connect to.
class TcpPeer {
public:
    TcpPeer() { listener_ = testing_support::loopback_listener(port_); }
    ~TcpPeer()
    {
        ::close(peer_);
        ::close(listener_);
    }
    std::uint16_t port() const { return port_; }
    bool accept()
    {
        pollfd p {listener_, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return false;
        peer_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        return peer_ >= 0;
    }
    void send_and_close(const std::string& bytes)
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(peer_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(peer_);
        peer_ = -1;
    }

private:
    int listener_ = -1;
    int peer_ = -1;
    std::uint16_t port_ = 0;
};

TEST(DriverLine, TcpPeerBytesArriveInOrderEvenPastTheBufferAndAfterThePeerLeft)
{
    TempDir dir;
    TcpPeer peer;
    ASSERT_NE(peer.port(), 0);
    DriverProcess driver(dir / "d.sock", dir / "d.log",
                         {"--line", "tcp:127.0.0.1:" + std::to_string(peer.port()), "--port", "3"});
    ASSERT_TRUE(driver.ready()) << driver.output();
    ASSERT_TRUE(peer.accept());

    // More than the driver buffers, so it must hold the peer back rather
    // than drop; the peer leaves at once, before most of it was taken.
    std::string sent;
    for (std::size_t i = 0; sent.size() < driver::kLineBufferLimit + 3000; ++i)
        sent += std::to_string(i) + ",";
    std::thread sender([&] { peer.send_and_close(sent); });

    Client client(dir / "d.sock");
    EXPECT_EQ(client.call({0x0E00, 0, 0, 0}).ax, 0x0003);
    const std::string got = receive(client, sent.size(), 3);
    sender.join();
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent) << "first difference at " << std::mismatch(got.begin(), got.end(), sent.begin()).first - got.begin();

    EXPECT_EQ(client.call({0x0200, 0, 0, 3}).ax, 0xFFFF);
    EXPECT_EQ(client.call({0x0300, 0, 0, 3}).ax, 0xFFFF);
}

TEST(DriverLine, NamedPipeIsGoneWhenItsWriterLeaves)
{
    TempDir dir;
    const std::string fifo = dir / "line";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    DriverProcess driver(dir / "d.sock", dir / "d.log", {"--line", "file:" + fifo});
    ASSERT_TRUE(driver.ready()) << driver.output();
    Client client(dir / "d.sock");

    // No writer has come yet: that is a quiet line, not a gone one.
    EXPECT_EQ(client.call({0x0300, 0, 0, 0}).ax, 0x60B0);

    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "AT\r\nOK", 6), 6);
    ::close(writer);

    EXPECT_EQ(receive(client, 6), "AT\r\nOK");
    EXPECT_TRUE(line_gone(client));
}

TEST(DriverLine, FileIsReadToItsEndAndTheLineStaysIdle)
{
    TempDir dir;
    testing_support::write_file(dir / "line.txt", "CONNECT\r\n");
    DriverProcess driver(dir / "d.sock", dir / "d.log", {"--line", "file:" + (dir / "line.txt"), "--port", "1"});
    ASSERT_TRUE(driver.ready()) << driver.output();
    Client client(dir / "d.sock");

    EXPECT_EQ(client.call({0x0E00, 0, 0, 0}).ax, 0x0001);
    // Another port than the line's has no line.
    EXPECT_EQ(client.call({0x0300, 0, 0, 0}).ax, 0xFFFF);
    EXPECT_EQ(client.call({0x0200, 0, 0, 0}).ax, 0xFFFF);

    EXPECT_EQ(client.call({0x0300, 0, 0, 1}).ax, 0x61B0);
    EXPECT_EQ(receive(client, 9, 1), "CONNECT\r\n");
    EXPECT_EQ(client.call({0x0300, 0, 0, 1}).ax, 0x60B0);
    EXPECT_EQ(client.call({0x0200, 0, 0, 1}).ax, 0x8000);
}

} // namespace
