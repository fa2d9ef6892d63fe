// The driver as a process: one instance per socket, a stale socket
// replaced, a clean end on a signal, the background start with stop and
// status, and clear failures for a line that cannot be opened.
#include "driver_process.h"

#include "driver/client.h"
#include "test_support.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using driver::Client;
using driver_test::commdrv_path;
using driver_test::DriverProcess;
using testing_support::file_exists;
using testing_support::read_file;
using testing_support::run;
using testing_support::TempDir;

// Runs the driver program as separate processes and judges them by exit status, printed text, log
// and the socket file left on disk. Drivers that must keep serving are held by DriverProcess or
// BackgroundDriver objects, which end them even when an assertion leaves the test early. Commands
// expected to finish go through run with a time limit. Client calls in between show whether a
// driver really serves and still has its values.
TEST(DriverInstance, SecondDriverOnTheSameSocketIsRefused)
{
    TempDir dir;
    DriverProcess first(dir / "d.sock", dir / "d.log");
    ASSERT_TRUE(first.ready()) << first.output();
    Client client(dir / "d.sock");
    client.call({0xF700, 0, 0, 0x0070});

    // The second driver gets its own log, so it cannot write into the first one's. The time limit
    // catches one that would start serving instead of refusing.
    const auto second = run({commdrv_path(), "run", "--socket", dir / "d.sock", "--log", dir / "second.log"},
                            dir.str(), std::chrono::seconds(10));
    EXPECT_FALSE(second.timed_out);
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.output.find("a driver is already running on"), std::string::npos) << second.output;

    // The first one still serves, with its values.
    EXPECT_EQ(client.call({0xF701, 0, 0, 0}).ax, 0x0070);
}

TEST(DriverInstance, StaleSocketIsReplacedButOtherFilesAreLeftAlone)
{
    TempDir dir;
    const std::string path = dir / "d.sock";
    {
        // A socket file whose owner has gone, as a driver that was killed leaves.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The address starts zeroed and the copy leaves the last byte alone, because string::copy
        // adds no terminator. Closing a bound socket does not remove its file, which is what makes
        // it stale.
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    {
        DriverProcess driver(path, dir / "d.log");
        ASSERT_TRUE(driver.ready()) << driver.output();
        EXPECT_TRUE(Client(path).answers());
        EXPECT_NE(read_file(dir / "d.log").find("removed the stale socket"), std::string::npos);
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        // The mask drops the file type bits. What remains must be read and write for the owner
        // alone.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    // The block above has ended its driver, so this run meets only an ordinary file in the
    // socket's place.
    testing_support::write_file(dir / "notes", "keep me");
    const auto refused = run({commdrv_path(), "run", "--socket", dir / "notes"}, dir.str(), std::chrono::seconds(10));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.output.find("exists and is not a socket"), std::string::npos) << refused.output;
    EXPECT_EQ(read_file(dir / "notes"), "keep me");
}

TEST(DriverInstance, EndsCleanlyOnASignal)
{
    // A new directory for each signal keeps the log and socket of one round from satisfying the
    // checks of the next.
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        TempDir dir;
        DriverProcess driver(dir / "d.sock", dir / "d.log");
        ASSERT_TRUE(driver.ready()) << driver.output();
        driver.signal(number);
        // Zero shows that the driver caught the signal and left by itself. Being ended by SIGTERM,
        // signal 15, would give 143, and still running gives no value, which is unequal to 0 too.
        EXPECT_EQ(driver.wait(std::chrono::seconds(5)), 0) << number;
        EXPECT_FALSE(file_exists(dir / "d.sock")) << number;
        EXPECT_NE(read_file(dir / "d.log").find("ending on signal SIG"), std::string::npos);
    }
}

TEST(DriverInstance, StartsInTheBackgroundAndStopsOnRequest)
{
    TempDir dir;
    const std::string socket = dir / "d.sock";
    const auto started = run({commdrv_path(), "start", "--socket", socket}, dir.str(), std::chrono::seconds(15));
    ASSERT_EQ(started.status, 0) << started.output;
    // Made before the checks that follow, so that a failure in them still ends the background
    // driver.
    const driver_test::BackgroundDriver driver(started.output);
    const pid_t pid = driver.pid();
    ASSERT_GT(pid, 0) << started.output;

    // The start command returned only once the driver was ready.
    Client client(socket);
    // The stored B800h is looked for again in the status text below, which ties that text to this
    // driver.
    EXPECT_EQ(client.call({0xFC00, 0, 0, 0xB800}).ax, 0xFC00);

    const auto status = run({commdrv_path(), "status", "--socket", socket}, dir.str(), std::chrono::seconds(10));
    EXPECT_EQ(status.status, 0);
    EXPECT_NE(status.output.find("driver pid " + std::to_string(pid)), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("video B800h"), std::string::npos) << status.output;

    const auto stopped = run({commdrv_path(), "stop", "--socket", socket}, dir.str(), std::chrono::seconds(10));
    EXPECT_EQ(stopped.status, 0) << stopped.output;
    // Checked without any waiting, so the stop command may return only after the socket file has
    // gone.
    EXPECT_FALSE(file_exists(socket));
    // The start was given no log path, and the log is then found beside the socket with .log
    // added.
    EXPECT_NE(read_file(socket + ".log").find("ending on a stop request"), std::string::npos);

    const auto after = run({commdrv_path(), "status", "--socket", socket}, dir.str(), std::chrono::seconds(10));
    // Status 3 sets "no driver" apart from the 1 of a refused start.
    EXPECT_EQ(after.status, 3);
    EXPECT_NE(after.output.find("no driver answers"), std::string::npos) << after.output;
}

TEST(DriverInstance, LineThatCannotBeOpenedStopsTheStartWithItsReason)
{
    struct Case {
        const char* line;
        const char* reason;
    };
    const Case cases[] = {
        {"file:/nonexistent/line", "cannot open line file /nonexistent/line"},
        {"serial:/dev/null", "is not a terminal device"},
        {"tcp:127.0.0.1:1", "cannot connect tcp line 127.0.0.1:1"},
        {"tcp:192.0.2.1:5000", "is not a loopback address"},
        {"modem:COM1", "is not one of none, serial, tcp, file"},
        {"tcp:localhost:99999", "is not a number from 1 to 65535"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        // Both ways of starting must print the reason. For start this means that a failure of the
        // background driver reaches the caller's output.
        for (const char* command : {"run", "start"}) {
            const auto result = run({commdrv_path(), command, "--socket", dir / "d.sock", "--line", c.line},
                                    dir.str(), std::chrono::seconds(15));
            EXPECT_NE(result.status, 0) << c.line;
            EXPECT_NE(result.output.find(c.reason), std::string::npos) << command << ' ' << result.output;
            // A refused line must leave no socket file, which also gives the next command in this
            // directory a clean start.
            EXPECT_FALSE(file_exists(dir / "d.sock")) << c.line;
        }
    }
}

} // namespace
