// The client library when the driver is missing, dies, stops answering or
// comes back: the line functions answer "no line", the read-backs the
// driver's defaults, the others FFFFh, and no call waits longer than its
// limit.
#include "driver_process.h"

#include "driver/client.h"
#include "test_support.h"

#include <csignal>
#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using driver::Client;
using driver::Registers;
using driver_test::DriverProcess;
using testing_support::TempDir;

// What a caller sees for each kind of function without an answer.
void expect_no_driver_answers(Client& client)
{
    EXPECT_EQ(client.call({0x0E00, 0, 0, 0}).ax, 0xFFFF);
    EXPECT_EQ(client.call({0x0300, 0, 0, 0}).ax, 0xFFFF);
    EXPECT_EQ(client.call({0x0200, 0, 0, 0}).ax, 0xFFFF);
    EXPECT_EQ(client.call({0xF501, 1, 2, 3}), (Registers {0x0007, 1, 2, 3}));
    EXPECT_EQ(client.call({0xF601, 0, 0, 0}).ax, 0x0700);
    EXPECT_EQ(client.call({0xFC01, 0, 0, 0}).ax, 0xB800);
    // A call that stores a value is not carried out, and says so.
    EXPECT_EQ(client.call({0xF500, 1, 2, 0x0107}), (Registers {0xFFFF, 1, 2, 0x0107}));
    EXPECT_FALSE(client.try_call({0xF501, 0, 0, 0}));
}

TEST(DriverClient, MissingDriverAnswersNoLineAtOnce)
{
    TempDir dir;
    Client client(dir / "none.sock", std::chrono::seconds(30));
    const auto begun = Clock::now();
    expect_no_driver_answers(client);
    EXPECT_FALSE(client.answers());
    // Nothing listens, so nothing may wait for the (long) limit.
    EXPECT_LT(Clock::now() - begun, std::chrono::seconds(5));
}

TEST(DriverClient, DriverThatDiesOrHangsAnswersNoLineWithinTheLimit)
{
    TempDir dir;
    for (const int how : {SIGKILL, SIGSTOP}) {
        DriverProcess driver(dir / "d.sock", dir / "d.log");
        ASSERT_TRUE(driver.ready()) << driver.output();
        Client client(dir / "d.sock", std::chrono::milliseconds(200));
        ASSERT_TRUE(client.answers());

        driver.signal(how);
        if (how == SIGKILL) {
            ASSERT_TRUE(driver.wait(std::chrono::seconds(5)));
        }
        const auto begun = Clock::now();
        expect_no_driver_answers(client);
        EXPECT_LT(Clock::now() - begun, std::chrono::seconds(5)) << how;
    }
}

TEST(DriverClient, ClientFindsARestartedDriverAgain)
{
    TempDir dir;
    Client client(dir / "d.sock");
    Client idle(dir / "d.sock");
    {
        DriverProcess first(dir / "d.sock", dir / "d.log");
        ASSERT_TRUE(first.ready()) << first.output();
        EXPECT_EQ(client.call({0xF500, 0, 0, 1}).ax, 0xF500);
        EXPECT_EQ(idle.call({0xF501, 0, 0, 0}).ax, 0x0001);
    }
    EXPECT_FALSE(client.try_call({0xF501, 0, 0, 0}));
    DriverProcess second(dir / "d.sock", dir / "d.log");
    ASSERT_TRUE(second.ready()) << second.output();
    // Both the client that saw the driver go and the one whose kept
    // connection still leads to the old driver reach the new one at the
    // first call. A new driver keeps nothing of the old one: it starts from
    // its defaults.
    EXPECT_EQ(client.call({0xF501, 0, 0, 0}).ax, 0x0007);
    EXPECT_EQ(idle.try_call({0xF501, 0, 0, 0}), (Registers {0x0007, 0, 0, 0}));
}

} // namespace
