// Clients that try to wear the driver down: one that sends calls without
// end and never reads an answer, and forty that leave a request half sent.
// The driver's memory stays small, others still get their answers, and a
// termination signal still ends it. The waits are generous limits that
// fail rather than hang; the figures are printed for the record.
#include "driver_process.h"

#include "driver/client.h"
#include "driver/local_socket.h"
#include "test_support.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using driver::Client;
using driver_test::DriverProcess;
using driver_test::RawConnection;
using testing_support::read_file;
using testing_support::TempDir;

constexpr long kPeakLimitKib = 64 * 1024;
constexpr auto kAnswerLimit = std::chrono::seconds(5);

// The peak resident memory of a running process, in KiB; -1 when unknown.
long peak_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return -1;
}

// Sends call frames as fast as the driver takes them and reads nothing,
// connecting again whenever the driver drops it, until it is destroyed.
class Flooder {
public:
    explicit Flooder(std::string socket) : socket_(std::move(socket)), thread_([this] { flood(); }) {}
    ~Flooder()
    {
        stop_ = true;
        thread_.join();
    }
    Flooder(const Flooder&) = delete;
    Flooder& operator=(const Flooder&) = delete;

    std::uint64_t sent() const { return sent_; }
    unsigned connections() const { return connections_; }

private:
    void flood()
    {
        std::string frames;
        while (frames.size() < 64 * 1024)
            frames += driver::encode_call({0xF501, 1, 2, 3});
        while (!stop_) {
            const int fd = driver::connect_local(socket_);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            ++connections_;
            std::size_t at = 0;   // frames stay whole across short sends
            while (!stop_) {
                const ssize_t n = ::send(fd, frames.data() + at, frames.size() - at, MSG_NOSIGNAL);
                if (n > 0) {
                    sent_ += static_cast<std::uint64_t>(n);
                    at = (at + static_cast<std::size_t>(n)) % frames.size();
                    continue;
                }
                if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                    pollfd p {fd, POLLOUT, 0};
                    ::poll(&p, 1, 5);
                    continue;
                }
                break;
            }
            ::close(fd);
        }
    }

    std::string socket_;
    std::atomic<bool> stop_ {false};
    std::atomic<std::uint64_t> sent_ {0};
    std::atomic<unsigned> connections_ {0};
    std::thread thread_;
};

// How long a status query took, or nothing when none came within the limit.
std::optional<std::chrono::milliseconds> time_status(const std::string& socket)
{
    Client client(socket, kAnswerLimit);
    const auto begun = Clock::now();
    if (!client.status())
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - begun);
}

TEST(DriverFlood, AFloodingClientTakesNeitherMemoryNorTheOthersTurnsNorTheSignal)
{
    TempDir dir;
    DriverProcess driver(dir / "d.sock", dir / "d.log");
    ASSERT_TRUE(driver.ready()) << driver.output();
    Flooder flooder(dir / "d.sock");
    const auto begun = Clock::now();
    while (flooder.sent() < (std::uint64_t {256} << 20) && Clock::now() - begun < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Still flooded: another client gets its answers, and the driver has
    // kept its memory.
    const auto status = time_status(dir / "d.sock");
    EXPECT_TRUE(status) << "no status within " << kAnswerLimit.count() << " s";
    Client client(dir / "d.sock", kAnswerLimit);
    EXPECT_EQ(client.call({0xF700, 0, 0, 0x0070}).ax, 0xF700);
    EXPECT_EQ(client.call({0xF701, 0, 0, 0}).ax, 0x0070);
    const long peak = peak_kib(driver.pid());
    if (!testing_support::kAddressSanitizer) {
        EXPECT_GT(peak, 0);
        EXPECT_LT(peak, kPeakLimitKib);
    }
    std::printf("flooded with %llu MiB over %u connections; status in %lld ms; driver peak %ld KiB\n",
                static_cast<unsigned long long>(flooder.sent() >> 20), flooder.connections(),
                status ? static_cast<long long>(status->count()) : -1LL, peak);

    driver.signal(SIGTERM);
    EXPECT_EQ(driver.wait(kAnswerLimit), 0) << "no end on SIGTERM while flooded";
    EXPECT_NE(read_file(dir / "d.log").find("dropped a client that sends requests but does not read the answers"),
              std::string::npos);
}

TEST(DriverFlood, FortyStalledClientsLockNobodyOut)
{
    TempDir dir;
    DriverProcess driver(dir / "d.sock", dir / "d.log");
    ASSERT_TRUE(driver.ready()) << driver.output();
    std::vector<std::unique_ptr<RawConnection>> stalled;
    for (int i = 0; i < 40; ++i) {
        stalled.push_back(std::make_unique<RawConnection>(dir / "d.sock"));
        ASSERT_TRUE(stalled.back()->connected()) << i;
        stalled.back()->send(driver::encode_call({0xF600, 0, 0, 0x0102}).substr(0, 5));
    }

    const auto status = time_status(dir / "d.sock");
    EXPECT_TRUE(status) << "no status within " << kAnswerLimit.count() << " s";
    std::printf("status beside 40 stalled clients in %lld ms\n",
                status ? static_cast<long long>(status->count()) : -1LL);
    Client client(dir / "d.sock", kAnswerLimit);
    EXPECT_EQ(client.call({0xF700, 0, 0, 0x0070}).ax, 0xF700);

    // Every stalled client is dropped within a few seconds, and the value
    // its half request would have stored never was.
    for (auto& c : stalled)
        EXPECT_TRUE(c->closed_by_peer(std::chrono::seconds(10)));
    EXPECT_EQ(client.call({0xF601, 0, 0, 0}).ax, 0x0700);
    EXPECT_NE(read_file(dir / "d.log").find("dropped a client whose request stayed unfinished"), std::string::npos);
}

} // namespace
