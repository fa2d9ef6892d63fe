// The driver inside the virtual PC: the signature stands before the
// interrupt 14h handler exactly when a driver answered at start, calls
// through the vector reach the driver, and a driver that dies later gives
// "no line" and usable defaults instead of holding the PC, noted once each.
#include "driver_process.h"

#include "driver/resident_driver.h"
#include "pc/machine/machine.h"
#include "pc/machine/settings.h"
#include "pc/bios/video.h"
#include "test_support.h"

#include <algorithm>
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

    explicit Machine(pc::Config config = {})
    {
        std::filesystem::create_directories(dir / "c");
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

TEST(ResidentDriver, DriverKilledMidRunAnswersNoLineAndUsableDefaultsNotedOnce)
{
    TempDir dir;
    testing_support::write_file(dir / "line", "");
    DriverProcess driver(dir / "d.sock", dir / "d.log", {"--line", "file:" + (dir / "line")});
    ASSERT_TRUE(driver.ready()) << driver.output();

    // Three displays: the video read-backs follow the one the PC has.
    pc::Config mono;
    mono.display = pc::Display::mono;
    pc::Config desqview;
    desqview.multitasker = pc::MultitaskerKind::desqview;
    Machine colour_pc, mono_pc(mono), desqview_pc(desqview);
    std::vector<std::unique_ptr<ResidentDriver>> residents;
    for (Machine* m : {&colour_pc, &mono_pc, &desqview_pc}) {
        residents.push_back(std::make_unique<ResidentDriver>(*m->pc, dir / "d.sock", std::chrono::milliseconds(200)));
        ASSERT_TRUE(residents.back()->loaded());
    }
    EXPECT_EQ(colour_pc.int14(0x0E00).ax, 0x0000);
    EXPECT_EQ(colour_pc.int14(0xF500, 0x0107).ax, 0xF500);

    driver.signal(SIGKILL);
    ASSERT_TRUE(driver.wait(std::chrono::seconds(5)));

    const pc::FarPtr shadow = desqview_pc.pc->video().shadow_buffer();
    ASSERT_NE(shadow.segment, 0);
    struct Case {
        std::uint16_t ax, dx;
        std::uint16_t colour, mono, desqview; // AX back on each PC
    } cases[] = {
        {0x0E00, 0, 0xFFFF, 0xFFFF, 0xFFFF},  {0x0300, 0, 0xFFFF, 0xFFFF, 0xFFFF},
        {0x0200, 0, 0xFFFF, 0xFFFF, 0xFFFF},  {0xF501, 0, 0x0007, 0x0007, 0x0007},
        {0xF601, 0, 0x0700, 0x0700, 0x0700},  {0xF701, 0, 0x0000, 0x0000, 0x0000},
        {0xFC01, 0, 0xB800, 0xB000, shadow.segment},
        {0xFD01, 0, 0x0000, 0x0000, shadow.offset},
        {0xFE01, 0, 0x0000, 0x0000, 0x0001},
        {0xF500, 0x0107, 0xFFFF, 0xFFFF, 0xFFFF}, {0xF100, 0x0043, 0xFFFF, 0xFFFF, 0xFFFF},
    };
    for (const auto& c : cases) {
        for (int round = 0; round < 2; ++round) {
            const pc::Regs colour = colour_pc.int14(c.ax, c.dx);
            EXPECT_EQ(colour.ax, c.colour) << std::hex << c.ax;
            EXPECT_EQ(colour.dx, c.dx) << std::hex << c.ax;
            EXPECT_EQ(colour.si, 0x5151) << std::hex << c.ax;
            EXPECT_EQ(mono_pc.int14(c.ax, c.dx).ax, c.mono) << std::hex << c.ax;
            EXPECT_EQ(desqview_pc.int14(c.ax, c.dx).ax, c.desqview) << std::hex << c.ax;
        }
    }
    // Each kind of call is noted once, however often it comes.
    std::vector<std::string> notes;
    for (const auto& line : colour_pc.pc->transcript().lines()) {
        if (line.rfind("driver gone: ", 0) == 0)
            notes.push_back(line);
    }
    EXPECT_EQ(notes.size(), std::size(cases));
    EXPECT_NE(std::find(notes.begin(), notes.end(), "driver gone: function 03h answers FFFFh, no line"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "driver gone: F501h answers 0007h, the default"), notes.end());
    EXPECT_NE(std::find(notes.begin(), notes.end(), "driver gone: F500h not carried out, answers FFFFh"),
              notes.end());
    // The signature stays: the driver was loaded when the PC started.
    EXPECT_EQ(colour_pc.signature(), "K7S");

    // A driver started again takes the calls once more.
    DriverProcess again(dir / "d.sock", dir / "d.log", {"--line", "file:" + (dir / "line")});
    ASSERT_TRUE(again.ready()) << again.output();
    EXPECT_EQ(colour_pc.int14(0xF500, 0x0107).ax, 0xF500);
    EXPECT_EQ(colour_pc.int14(0xF501).ax, 0x0107);
    EXPECT_EQ(colour_pc.pc->transcript().lines().back(), "driver answers again");
}

TEST(ResidentDriver, ThePlainHandlerAnswersLikeAPortThatIsNotThere)
{
    Machine m;
    for (const std::uint16_t ax : {0x0000, 0x0300, 0x0E00, 0xF501, 0xFC01}) {
        const pc::Regs r = m.int14(ax, 0x1234);
        EXPECT_EQ(r.ax, 0x8000) << std::hex << ax;
        EXPECT_EQ(r.dx, 0x1234) << std::hex << ax;
    }
}

} // namespace
