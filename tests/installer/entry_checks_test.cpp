// The entry checks on the virtual PC: what they note, the two ends (an old
// DOS, a failing expanded-memory manager) and what the failure puts back.
#include <gtest/gtest.h>

#include <string>

#include "installer/entry/entry_checks.h"
#include "pc/dos/dos.h"
#include "pc/machine/errors.h"
#include "pc/machine/interrupts.h"
#include "pc/bios/mouse.h"
#include "pc/bios/video.h"
#include "program_fixture.h"

namespace {

using installer::EntryChecks;
using test_installer::ProgramFixture;

std::string row_text(pc::Pc& pc, int row)
{
    std::string text;
    for (int column = 0; column < pc::kScreenColumns; ++column)
        text.push_back(static_cast<char>(pc.video().char_at(row, column)));
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

int exit_code_of(pc::Pc& pc)
{
    try {
        EntryChecks(pc);
    } catch (const pc::ProgramExit& end) {
        return end.code;
    }
    return -1;
}

TEST(EntryChecks, NotesTheMachine)
{
    ProgramFixture m([](pc::Config& c) {
        c.mouse_buttons = 2;
        c.ems.present = true;
        c.ems.version = 0x40;
        c.ems.total_pages = 64;
        c.ems.free_pages = 32;
        c.ems.status = 0x82; // busy three times, then working
    });
    // The mouse driver is reset, which drops the handler set before, and
    // the handler noted after the reset is the one left in force.
    pc::Regs handler {.ax = 0x000C, .cx = 0x001F, .dx = 0x1234, .es = 0x5678};
    m.pc.intr(0x33, handler);
    m.pc.mouse().move_to_cell(1, 1);
    const installer::EntryState s = EntryChecks(m.pc);
    EXPECT_TRUE(s.ega);
    EXPECT_EQ(s.vector16, m.pc.interrupts().vector(0x16));
    EXPECT_EQ(s.vector15, m.pc.interrupts().vector(0x15));
    EXPECT_TRUE(s.mouse);
    EXPECT_NE(m.pc.mouse().row(), 1);
    EXPECT_EQ(m.pc.mouse().user_handler(), s.mouse_handler);
    EXPECT_EQ(m.pc.mouse().user_mask(), s.mouse_mask);
    EXPECT_EQ(s.dos_major, 5);
    EXPECT_EQ(s.psp, pc::Dos::kPspSegment);
    EXPECT_EQ(s.psp_copy[0], 0xCD); // the segment prefix begins with INT 20h
    EXPECT_TRUE(s.ems);
    EXPECT_EQ(s.ems_version, 0x40);
    EXPECT_EQ(s.ems_frame, 0xD000);
    EXPECT_EQ(s.ems_total, 64);
    EXPECT_EQ(s.ems_free, 32);
}

TEST(EntryChecks, WithoutExpandedMemoryOrWithAnOldManagerTheProgramStarts)
{
    ProgramFixture none([](pc::Config& c) { c.display = pc::Display::cga; });
    installer::EntryState s = EntryChecks(none.pc);
    EXPECT_FALSE(s.ems);
    EXPECT_FALSE(s.ega);
    EXPECT_FALSE(s.mouse);

    ProgramFixture old([](pc::Config& c) {
        c.ems.present = true;
        c.ems.version = 0x30;
    });
    s = EntryChecks(old.pc);
    EXPECT_FALSE(s.ems);
    EXPECT_EQ(s.ems_version, 0x30);
}

TEST(EntryChecks, AnOldDosIsRefusedWithItsMessage)
{
    ProgramFixture m([](pc::Config& c) {
        c.dos_major = 2;
        c.dos_minor = 11;
    });
    EXPECT_EQ(exit_code_of(m.pc), 0);
    EXPECT_EQ(row_text(m.pc, 0), installer::kDosVersionText);
    EXPECT_EQ(m.pc.transcript().lines(), std::vector<std::string> {"beep"});
}

TEST(EntryChecks, AFailingManagerEndsTheProgramAndPutsTheMachineBack)
{
    ProgramFixture m([](pc::Config& c) {
        c.ems.present = true;
        c.ems.status = 0x80;
    });
    pc::Memory& memory = m.pc.memory();
    const pc::FarPtr vector60 = m.pc.interrupts().vector(0x60);
    // The manager changes a vector and the DOS bytes before it fails.
    const pc::FarPtr manager = m.pc.interrupts().vector(0x67);
    m.pc.interrupts().set_vector(0x67, m.pc.interrupts().install_rom([&](pc::Regs& r) {
        m.pc.interrupts().set_vector(0x60, pc::FarPtr {0x1111, 0x2222});
        memory.set_byte(pc::FarPtr {0, 0x0501}, 0xAA);
        memory.set_byte(pc::FarPtr {0, 0x0504}, 0xBB);
        m.pc.interrupts().call_far(manager, r);
    }));
    const std::uint8_t dos_byte = memory.byte(pc::FarPtr {0, 0x0501});

    EXPECT_EQ(exit_code_of(m.pc), 0);
    // The two lines from row 24 on, then the screen scrolled up by one.
    EXPECT_EQ(row_text(m.pc, 22), installer::kSwapErrorText);
    EXPECT_EQ(row_text(m.pc, 23), installer::kTerminateText);
    EXPECT_EQ(m.pc.video().mode(), 3);
    EXPECT_EQ(m.pc.transcript().lines(), std::vector<std::string> {"beep"});
    EXPECT_EQ(m.pc.interrupts().vector(0x60), vector60);
    EXPECT_EQ(memory.byte(pc::FarPtr {0, 0x0501}), dos_byte);
    EXPECT_EQ(memory.byte(pc::FarPtr {0, 0x0504}), 0xBB);
}

} // namespace
