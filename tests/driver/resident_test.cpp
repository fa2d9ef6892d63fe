// The driver inside the virtual PC: the signature stands before the
// interrupt 14h handler exactly when a driver answered at start, calls
// through the vector reach the driver, and a driver that dies later gives
// "no line" instead of holding the PC.
#include "driver_process.h"

#include "driver/resident_driver.h"
#include "pc/machine.h"
#include "pc/settings.h"
#include "test_support.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using driver::ResidentDriver;
using driver_test::DriverProcess;
using testing_support::TempDir;

struct Machine {
    TempDir dir;
    std::unique_ptr<pc::Pc> pc;

    Machine()
    {
        std::filesystem::create_directories(dir / "c");
        pc::Config config;
        config.drives = pc::parse_drive_map("C=" + (dir / "c"));
        pc = std::make_unique<pc::Pc>(std::move(config));
    }

    // The three bytes the installer's driver check reads: at the handler's
    // segment minus 1, offset plus 13.
    std::string signature() const
    {
        const pc::FarPtr entry = pc->interrupts().vector(0x14);
        return pc->memory().read_string(
            pc::FarPtr {static_cast<std::uint16_t>(entry.segment - 1), static_cast<std::uint16_t>(entry.offset + 13)}, 3);
    }

    pc::Regs int14(std::uint16_t ax, std::uint16_t dx = 0)
    {
        pc::Regs r;
        r.ax = ax;
        r.dx = dx;
        r.si = 0x5151;
        pc->intr(0x14, r);
        return r;
    }
};

TEST(ResidentDriver, AnsweringDriverCarriesTheSignatureAndTakesTheCalls)
{
    Machine m;
    testing_support::write_file(m.dir / "line", "OK");
    DriverProcess driver(m.dir / "d.sock", m.dir / "d.log", {"--line", "file:" + (m.dir / "line"), "--port", "1"});
    ASSERT_TRUE(driver.ready()) << driver.output();
    {
        ResidentDriver resident(*m.pc, m.dir / "d.sock");
        ASSERT_TRUE(resident.loaded());
        EXPECT_EQ(m.signature(), "K7S");

        EXPECT_EQ(m.int14(0xF500, 0x0107).ax, 0xF500);
        const pc::Regs back = m.int14(0xF501);
        EXPECT_EQ(back.ax, 0x0107);
        EXPECT_EQ(back.si, 0x5151); // registers the driver does not use stay as they were

        EXPECT_EQ(m.int14(0x0E00).ax, 0x0001);
        EXPECT_EQ(m.int14(0x0300, 1).ah() & 1, 1);
        EXPECT_EQ(m.int14(0x0200, 1).ax, 'O');
        EXPECT_EQ(m.int14(0x0200, 1).ax, 'K');
    }
    // Gone with the object: the plain handler is back.
    EXPECT_NE(m.signature(), "K7S");
}

TEST(ResidentDriver, WithoutADriverTheVectorKeepsThePlainHandler)
{
    Machine m;
    const pc::FarPtr before = m.pc->interrupts().vector(0x14);
    ResidentDriver resident(*m.pc, m.dir / "none.sock");
    EXPECT_FALSE(resident.loaded());
    EXPECT_EQ(m.pc->interrupts().vector(0x14), before);
    EXPECT_NE(m.signature(), "K7S");
    EXPECT_NE(m.signature(), "ZUV");
}

TEST(ResidentDriver, DriverThatDiesLaterAnswersNoLine)
{
    Machine m;
    testing_support::write_file(m.dir / "line", "");
    DriverProcess driver(m.dir / "d.sock", m.dir / "d.log", {"--line", "file:" + (m.dir / "line")});
    ASSERT_TRUE(driver.ready()) << driver.output();
    ResidentDriver resident(*m.pc, m.dir / "d.sock", std::chrono::milliseconds(200));
    ASSERT_TRUE(resident.loaded());
    EXPECT_EQ(m.int14(0x0E00).ax, 0x0000);

    driver.signal(SIGKILL);
    ASSERT_TRUE(driver.wait(std::chrono::seconds(5)));
    EXPECT_EQ(m.int14(0x0E00).ax, 0xFFFF);
    EXPECT_EQ(m.int14(0x0300).ax, 0xFFFF);
    EXPECT_EQ(m.int14(0x0200).ax, 0xFFFF);
    // The signature stays: the driver was loaded when the PC started.
    EXPECT_EQ(m.signature(), "K7S");
}

} // namespace
