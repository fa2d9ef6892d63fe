// Whom the driver and its clients believe, and what a client can make the
// driver log. A driver of another user on a socket that the user reaches
// (a folder that others may write) is not spoken to by `commdrv status`,
// `stop` or the client library; a client of another user is turned away;
// no client, however often it connects and misbehaves, makes the log grow
// by more than a few lines a minute; and a driver's status text reaches the
// terminal with a '?' for each control character.
#include "driver_process.h"

#include "driver/client.h"
#include "driver/event_log.h"
#include "driver/fault_log.h"
#include "driver/local_socket.h"
#include "driver/protocol.h"
#include "test_support.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using driver_test::commdrv_path;
using testing_support::read_file;
using testing_support::run_split;
using testing_support::TempDir;

constexpr uid_t kNobody = 65534;
constexpr uid_t kDaemon = 1;
constexpr const char* kSetpriv = "/usr/bin/setpriv";

std::size_t lines_of(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

std::vector<std::string> as_user(uid_t uid, std::vector<std::string> argv)
{
    argv.insert(argv.begin(), {kSetpriv, "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(uid),
                               "--clear-groups", "--"});
    return argv;
}

bool can_change_user() { return ::geteuid() == 0 && ::access(kSetpriv, X_OK) == 0; }

// Each kind is logged once, then counted; the count comes once the minute
// is over, or at the end.
TEST(FaultLog, LogsEachKindOnceAMinuteWithACount)
{
    TempDir dir;
    const std::string path = dir / "log";
    const support::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
    const driver::EventLog log(fd.get());
    driver::FaultLog faults(log);
    const auto start = driver::FaultLog::Clock::now();
    for (int i = 0; i < 1000; ++i)
        faults.note(driver::ClientFault::malformed, "malformed request: bad", start);
    faults.note(driver::ClientFault::stalled, "dropped a stalled client", start);
    EXPECT_EQ(lines_of(read_file(path)), 2u);
    ASSERT_TRUE(faults.next_due());
    EXPECT_EQ(*faults.next_due(), start + driver::FaultLog::kInterval);
    faults.flush_due(start + std::chrono::seconds(59));
    EXPECT_EQ(lines_of(read_file(path)), 2u);
    faults.flush_due(start + driver::FaultLog::kInterval);
    const std::string text = read_file(path);
    EXPECT_EQ(lines_of(text), 3u);
    EXPECT_NE(text.find("999 more malformed requests in the last 60 s"), std::string::npos) << text;
    EXPECT_FALSE(faults.next_due());
}

// A loop that connects and sends one byte that is no request, and one
// that leaves after half a request: the log grows by a few lines, not one
// a connection.
TEST(DriverPeers, ClientFaultsCannotFillTheLog)
{
    TempDir dir;
    const std::string socket = dir / "d.sock", log = dir / "d.log";
    driver_test::DriverProcess driver(socket, log);
    ASSERT_TRUE(driver.ready()) << driver.output();
    const std::size_t before = lines_of(read_file(log));
    for (int i = 0; i < 2000; ++i) {
        driver_test::RawConnection c(socket);
        ASSERT_TRUE(c.connected());
        c.send(i % 2 == 0 ? std::string("X") : driver::encode_call({}).substr(0, 3));
        if (i % 2 == 0) {
            EXPECT_TRUE(c.closed_by_peer());
        }
    }
    driver::Client client(socket);
    ASSERT_TRUE(client.status()) << "the driver still answers";
    driver.signal(SIGTERM);
    ASSERT_TRUE(driver.wait(std::chrono::seconds(10)));
    const std::string text = read_file(log);
    EXPECT_LE(lines_of(text) - before, 8u) << text;
    EXPECT_NE(text.find("malformed request"), std::string::npos) << text;
}

// A program of the same user that answers the status request with
// terminal controls: they are shown as '?', the lines stay.
TEST(DriverPeers, StatusTextIsShownSafely)
{
    TempDir dir;
    const std::string socket = dir / "fake.sock";
    const support::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 1), 0);
    std::thread fake([&] {
        const support::UniqueFd c(::accept(listener.get(), nullptr, nullptr));
        char request[64];
        if (::recv(c.get(), request, sizeof request, 0) <= 0)
            return;
        const std::string reply = driver::encode(driver::Kind::text, "driver \x1b[2J\x1b]0;owned\x07 here\nline two\n");
        [[maybe_unused]] const ssize_t n = ::send(c.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
    });
    const auto r = run_split({commdrv_path(), "status", "--socket", socket}, dir.str());
    fake.join();
    EXPECT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.output, "driver ?[2J?]0;owned? here\nline two\n");
}

class OtherUsersDriver : public ::testing::Test {
protected:
    OtherUsersDriver()
    {
        ::chmod(dir.path().c_str(), 0755);
        std::filesystem::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
    }

    TempDir dir;
    std::string shared = dir / "shared";
    std::string socket = shared + "/d.sock";
};

// A driver that another user started on a socket this user can reach (root
// reaches every socket) is neither asked for its status nor stopped.
TEST_F(OtherUsersDriver, IsNotTrustedByTheControlCommandsOrTheClient)
{
    if (!can_change_user())
        GTEST_SKIP() << "starting a driver as another user needs root and setpriv";
    const auto started =
        run_split(as_user(kNobody, {commdrv_path(), "start", "--socket", socket, "--log", shared + "/d.log"}),
                  dir.str(), std::chrono::seconds(15));
    const driver_test::BackgroundDriver driver(started.output);
    ASSERT_EQ(started.status, 0) << started.output << started.errors;
    const std::string refused = "commdrv: the socket " + socket +
                                " is served by a program of user 65534, neither this one nor root; not trusting it\n";
    for (const char* command : {"status", "stop"}) {
        const auto r = run_split({commdrv_path(), command, "--socket", socket}, dir.str());
        EXPECT_EQ(r.status, 1) << command;
        EXPECT_EQ(r.output, "") << command;
        EXPECT_EQ(r.errors, refused) << command;
    }
    driver::Client client(socket);
    EXPECT_FALSE(client.status());
    EXPECT_EQ(client.refused() + "\n", refused.substr(std::string("commdrv: ").size()));
    EXPECT_EQ(::kill(driver.pid(), 0), 0) << "the driver was not stopped";
}

// The driver, for its part, serves only its own user and root: a client
// of a third user that reaches the socket is turned away and logged.
TEST_F(OtherUsersDriver, TurnsAwayAClientOfAThirdUser)
{
    if (!can_change_user())
        GTEST_SKIP() << "running the driver and a client as other users needs root and setpriv";
    const std::string log = shared + "/d.log";
    const auto started =
        run_split(as_user(kNobody, {commdrv_path(), "start", "--socket", socket, "--log", log}), dir.str(),
                  std::chrono::seconds(15));
    const driver_test::BackgroundDriver driver(started.output);
    ASSERT_EQ(started.status, 0) << started.output << started.errors;
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    const auto r = run_split(as_user(kDaemon, {commdrv_path(), "status", "--socket", socket}), dir.str());
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(driver_test::eventually([&] {
        return read_file(log).find("turned away a client of user 1,") != std::string::npos;
    })) << read_file(log);
}

} // namespace
