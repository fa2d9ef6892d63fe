// The driver's interrupt functions through the real program: kept values
// come back unchanged, across connections; the set-only functions are taken;
// unknown functions get AX = FFFFh and are logged; without a line the line
// functions answer "no line".
#include "driver_process.h"

#include "driver/client.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace {

using driver::Client;
using driver::Registers;
using driver_test::DriverProcess;
using testing_support::read_file;
using testing_support::TempDir;

struct Kept {
    std::uint16_t set_ax;
    std::uint16_t value;
};

// Every kept function, each with a different value, so that two functions
// sharing one slot would show.
constexpr Kept kKept[] = {
    {0xF500, 0x0107}, {0xF600, 0x0700}, {0xF700, 0x0008}, {0xF800, 0x1234}, {0xF900, 0x4321},
    {0xFA00, 0x0A0A}, {0xFB00, 0xFFFF}, {0xFC00, 0xB800}, {0xFD00, 0x0F00}, {0xFE00, 0x0101},
};

class DriverCalls : public ::testing::Test {
protected:
    TempDir dir;
    DriverProcess driver {dir / "d.sock", dir / "d.log"};
};

TEST_F(DriverCalls, KeptValuesComeBackUnchangedOnAnyConnection)
{
    ASSERT_TRUE(driver.ready()) << driver.output();
    {
        Client setter(dir / "d.sock");
        for (const auto& k : kKept) {
            const Registers in {k.set_ax, 0x1111, 0x2222, k.value};
            EXPECT_EQ(setter.try_call(in), in) << std::hex << k.set_ax;
        }
    }
    // A later connection, as a later run of the installer would make.
    Client reader(dir / "d.sock");
    for (const auto& k : kKept) {
        const Registers in {static_cast<std::uint16_t>(k.set_ax | 1), 0x1111, 0x2222, 0x3333};
        const auto out = reader.try_call(in);
        ASSERT_TRUE(out) << std::hex << k.set_ax;
        EXPECT_EQ(out->ax, k.value) << std::hex << k.set_ax;
        EXPECT_EQ(out->bx, 0x1111);
        EXPECT_EQ(out->cx, 0x2222);
        EXPECT_EQ(out->dx, 0x3333);
    }
    // Setting again replaces the value.
    reader.call({0xF500, 0, 0, 0x0E01});
    EXPECT_EQ(reader.call({0xF501, 0, 0, 0}).ax, 0x0E01);
}

TEST_F(DriverCalls, SetOnlyFunctionsAreTakenAndShownInTheStatus)
{
    ASSERT_TRUE(driver.ready()) << driver.output();
    Client client(dir / "d.sock");
    const Registers calls[] = {
        {0xF103, 0, 0, 'C'},      // option 3 with the program drive
        {0xF200, 0, 5 * 1092, 0}, // blanker after five minutes
        {0xF300, 0, 0, 'D'},      // data drive
        {0xF400, 0, 0, 'C'},      // program drive
    };
    for (const auto& in : calls)
        EXPECT_EQ(client.try_call(in), in) << std::hex << in.ax;

    const auto status = client.status();
    ASSERT_TRUE(status);
    EXPECT_NE(status->find("option 3 (drive 0043h), blanker 5460 ticks, data drive 0044h, program drive 0043h"),
              std::string::npos)
        << *status;
}

TEST_F(DriverCalls, UnknownFunctionsAnswerFFFFAndAreLogged)
{
    ASSERT_TRUE(driver.ready()) << driver.output();
    Client client(dir / "d.sock");
    // Functions outside the table, and kept functions with a sub-function
    // other than set (0) and read (1).
    for (const std::uint16_t ax : {0x1234, 0x0100, 0xF201, 0xF502, 0xFF00}) {
        const auto out = client.try_call({ax, 0xB0B0, 0xC0C0, 0xD0D0});
        ASSERT_TRUE(out) << std::hex << ax;
        EXPECT_EQ(*out, (Registers {0xFFFF, 0xB0B0, 0xC0C0, 0xD0D0})) << std::hex << ax;
    }
    // The driver still works after them, and has logged each.
    EXPECT_EQ(client.call({0xF700, 0, 0, 9}).ax, 0xF700);
    const std::string log = read_file(dir / "d.log");
    EXPECT_NE(log.find("unknown function AX=1234h BX=B0B0h CX=C0C0h DX=D0D0h"), std::string::npos) << log;
    EXPECT_NE(log.find("unknown function AX=F502h"), std::string::npos) << log;
}

TEST_F(DriverCalls, WithoutALineTheLineFunctionsAnswerNoLine)
{
    ASSERT_TRUE(driver.ready()) << driver.output();
    Client client(dir / "d.sock");
    EXPECT_EQ(client.try_call({0x0E00, 0, 0, 0})->ax, 0xFFFF);
    EXPECT_EQ(client.try_call({0x0300, 0, 0, 0})->ax, 0xFFFF);
    EXPECT_EQ(client.try_call({0x0200, 0, 0, 0})->ax, 0xFFFF);
}

} // namespace
