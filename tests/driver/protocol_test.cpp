// Requests the client library never sends: malformed frames get an error
// frame and a closed connection, a client that leaves mid-request is
// dropped, and the driver serves on after both; unknown functions are
// marked as such in the reply.
#include "driver_process.h"

#include "driver/client.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using driver::Kind;
using driver_test::DriverProcess;
using driver_test::RawConnection;
using testing_support::read_file;
using testing_support::TempDir;

// Runs a real driver process and talks to it over its socket with hand-built bytes. Each test gets
// its own directory and driver from the fixture, checks that the driver is ready, then writes
// frames through a raw connection and reads the replies back in order. The serving check goes
// through the ordinary client instead and leaves 0701h stored in the driver, which a later step of
// the mid-request test reads back.
class DriverProtocol : public ::testing::Test {
protected:
    TempDir dir;
    // Declared after dir, whose path it needs at construction, so it is also destroyed before the
    // directory goes.
    DriverProcess driver {dir / "d.sock", dir / "d.log"};

    // A fresh client still gets a kept value through.
    void expect_still_serving()
    {
        driver::Client client(dir / "d.sock");
        // The first call stores 0701h from its last register; the second must return it in AX.
        client.call({0xF600, 0, 0, 0x0701});
        EXPECT_EQ(client.call({0xF601, 0, 0, 0}).ax, 0x0701);
    }
};

TEST_F(DriverProtocol, MalformedRequestsGetAnErrorAndAClosedConnection)
{
    ASSERT_TRUE(driver.ready()) << driver.output();
    struct Case {
        const char* name;
        std::string bytes;
        const char* problem;
    };
    // A frame is a kind byte, two length bytes and the payload, and a call carries exactly 8
    // bytes, so 7 and 9 test both sides. The explicit length 3 keeps the NUL bytes, which a plain
    // literal would lose. The last two bad frames are incomplete: FFFFh is refused without its
    // payload, and 01h without even a length.
    const Case cases[] = {
        {"unknown kind", std::string("Z\0\0", 3), "unknown frame kind 5Ah"},
        {"a reply kind", driver::encode_registers(driver::Outcome::done, {}), "unknown frame kind 52h"},
        {"short call", driver::encode(Kind::call, "1234567"), "payload of 7 bytes"},
        {"long call", driver::encode(Kind::call, "123456789"), "payload of 9 bytes"},
        {"status with payload", driver::encode(Kind::status, "x"), "payload of 1 bytes"},
        {"huge length", std::string("C\xFF\xFF", 3), "payload of 65535 bytes"},
        {"after a good call", driver::encode_call({0xF500, 0, 0, 1}) + "\x01", "unknown frame kind 01h"},
    };
    for (const auto& c : cases) {
        RawConnection raw(dir / "d.sock");
        ASSERT_TRUE(raw.connected());
        raw.send(c.bytes);
        auto reply = raw.reply();
        // A good call before the bad frame is still answered, in order.
        if (reply && reply->kind == Kind::registers)
            reply = raw.reply();
        // Stops the test here, since the checks below dereference the reply.
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->kind, Kind::error) << c.name;
        EXPECT_NE(reply->payload.find(c.problem), std::string::npos) << c.name << ": " << reply->payload;
        EXPECT_TRUE(raw.closed_by_peer()) << c.name;
    }
    expect_still_serving();
    EXPECT_NE(read_file(dir / "d.log").find("malformed request: unknown frame kind 5Ah"), std::string::npos);
}

TEST_F(DriverProtocol, ClientLeavingMidRequestIsDroppedAndTheDriverServesOn)
{
    ASSERT_TRUE(driver.ready()) << driver.output();
    {
        RawConnection raw(dir / "d.sock");
        // Five of the frame's 11 bytes: the header and two payload bytes. The connection closes at
        // the end of this block.
        raw.send(driver::encode_call({0xF600, 0, 0, 0x0102}).substr(0, 5));
    }
    expect_still_serving();
    // Another process writes the log, so the line may appear a little later.
    EXPECT_TRUE(driver_test::eventually(
        [&] { return read_file(dir / "d.log").find("in the middle of a request (5 bytes") != std::string::npos; }));

    // A request sent in pieces is put together.
    RawConnection raw(dir / "d.sock");
    const std::string call = driver::encode_call({0xF601, 0, 0, 0});
    for (const char byte : call)
        raw.send(std::string(1, byte));
    const auto reply = raw.reply();
    ASSERT_TRUE(reply);
    // The first payload byte is the outcome, so the registers start at 1. 0701h is what
    // expect_still_serving stored; the cut-off call's 0102h must not have replaced it.
    EXPECT_EQ(driver::registers_from(reply->payload.substr(1)).ax, 0x0701);
}

TEST_F(DriverProtocol, RepliesTellKnownFromUnknownFunctions)
{
    ASSERT_TRUE(driver.ready()) << driver.output();
    RawConnection raw(dir / "d.sock");
    // Both frames go out in one send, so the driver has to split them and answer in order.
    raw.send(driver::encode_call({0xF500, 0, 0, 7}) + driver::encode_call({0x4242, 1, 2, 3}));
    const auto known = raw.reply();
    const auto unknown = raw.reply();
    ASSERT_TRUE(known && unknown);
    EXPECT_EQ(known->payload[0], static_cast<char>(driver::Outcome::done));
    EXPECT_EQ(unknown->payload[0], static_cast<char>(driver::Outcome::unknown));
    // An unknown function changes AX to FFFFh and hands the other three registers back as they
    // came.
    EXPECT_EQ(driver::registers_from(unknown->payload.substr(1)), (driver::Registers {0xFFFF, 1, 2, 3}));
}

} // namespace
