// BIOS services and the BIOS data area: the type-ahead buffer, the shift
// flags, ticks and midnight, the equipment word and video state, and the
// probes for a multitasker, expanded memory and a mouse.
#include "pc_fixture.h"

#include "pc/bios/keyboard.h"
#include "pc/bios/mouse.h"
#include "pc/machine/regs.h"
#include "pc/bios/video.h"

#include <gtest/gtest.h>

using pc::FarPtr;
using pc::Regs;
namespace bda = pc::bda;

TEST(Bios, TheTypeAheadBufferHoldsFifteenKeysAndWrapsAround)
{
    pc_test::Machine m;
    pc::Keyboard& kb = m.pc->keyboard();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 15; ++i)
            EXPECT_TRUE(kb.press(static_cast<std::uint16_t>(0x1E61 + i)));
        EXPECT_FALSE(kb.press(0x1C0D)); // the sixteenth is refused
        EXPECT_EQ(kb.count(), 15u);
        for (int i = 0; i < 15; ++i) {
            Regs r;
            r.ax = 0x0100;
            m.pc->intr(0x16, r);
            ASSERT_FALSE(r.zero);
            r.ax = 0x0000;
            m.pc->intr(0x16, r);
            EXPECT_EQ(r.ax, 0x1E61 + i);
        }
        Regs r;
        r.ax = 0x0100;
        m.pc->intr(0x16, r);
        EXPECT_TRUE(r.zero);
    }
    // Head and tail are offsets into segment 0040h, inside the buffer.
    pc::Memory& mem = m.pc->memory();
    EXPECT_GE(mem.bda_word(bda::kKeyHead), 0x1E);
    EXPECT_LT(mem.bda_word(bda::kKeyHead), 0x3E);
    // A program can put keys straight into the buffer.
    std::uint16_t tail = mem.bda_word(bda::kKeyTail);
    mem.set_word(FarPtr{0x40, tail}, 0x2E43);
    mem.set_bda_word(bda::kKeyTail, tail == 0x3C ? 0x1E : static_cast<std::uint16_t>(tail + 2));
    EXPECT_EQ(kb.pending(), (std::vector<std::uint16_t>{0x2E43}));
}

// Keys beyond the buffer's fifteen wait on the host and follow in their
// order as the program takes keys; the host's queue is bounded, and a
// program that clears the buffer (DOS function 0Ch) drops them too.
TEST(Bios, KeysBeyondTheBufferWaitOnTheHostAndFollowInTheirOrder)
{
    pc_test::Machine m;
    pc::Keyboard& kb = m.pc->keyboard();
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(kb.hold(static_cast<std::uint16_t>(0x1000 + i)));
    EXPECT_EQ(kb.count(), pc::kTypeAheadKeys);
    std::vector<std::uint16_t> taken;
    for (int i = 0; i < 200; ++i) {
        Regs r;
        r.ax = i % 2 ? 0x0000 : 0x1000; // both reads take the next key
        m.pc->intr(0x16, r);
        taken.push_back(r.ax);
    }
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(taken[static_cast<std::size_t>(i)], 0x1000 + i) << i;
    EXPECT_TRUE(kb.empty());

    for (std::size_t i = 0; i < pc::kTypeAheadKeys + pc::kHeldKeys; ++i)
        ASSERT_TRUE(kb.hold(0x1E61));
    EXPECT_FALSE(kb.hold(0x1E61)) << "the host's queue is bounded";
    Regs flush;
    flush.ax = 0x0C00;
    m.pc->intr(0x21, flush);
    EXPECT_TRUE(kb.empty());
    EXPECT_EQ(kb.held_count(), 0u);
}

// Each key meets the keyboard intercept (interrupt 15h, function 4Fh) as
// it arrives, with the keys held showing in the flags; a handler that
// clears carry keeps the key out of the buffer.
TEST(Bios, TheKeyboardInterceptSeesEachKeyAsItArrivesAndCanKeepItOut)
{
    pc_test::Machine m;
    pc::Keyboard& kb = m.pc->keyboard();
    pc::Interrupts& ints = m.pc->interrupts();
    const pc::FarPtr old = ints.vector(0x15);
    std::vector<std::pair<int, int>> seen; // scan code, shift flags
    ints.set_vector(0x15, ints.install_rom([&](Regs& r) {
        if (r.ah() == 0x4F) {
            seen.emplace_back(r.al(), m.pc->memory().bda_byte(bda::kKeyFlags) & 0x0F);
            if (r.al() == 0x2D && (m.pc->memory().bda_byte(bda::kKeyFlags) & 0x0C) == 0x0C) {
                r.carry = false;
                return;
            }
        }
        ints.call_far(old, r);
    }));
    EXPECT_TRUE(kb.press(0x1E61));
    EXPECT_TRUE(kb.press(0x2D00, pc::key_flag::kCtrl | pc::key_flag::kAlt)); // taken by the handler
    EXPECT_TRUE(kb.press(0x2D00, pc::key_flag::kAlt));
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0x1E, 0}, {0x2D, 0x0C}, {0x2D, 0x08}}));
    EXPECT_EQ(kb.pending(), (std::vector<std::uint16_t>{0x1E61, 0x2D00}));
    // The flags show no key held once the intercept is over.
    EXPECT_EQ(m.pc->memory().bda_byte(bda::kKeyFlags) & 0x0F, 0);
}

TEST(Bios, ShiftFlagsShowTheKeysHeldWithTheKeyJustReadAndTheLockStates)
{
    pc_test::Machine m;
    pc::Keyboard& kb = m.pc->keyboard();
    kb.press(0x2D00, pc::key_flag::kCtrl | pc::key_flag::kAlt); // Ctrl+Alt+X
    kb.press(0x5200);                                          // Ins toggles the insert state
    Regs r;
    r.ax = 0x0000;
    m.pc->intr(0x16, r);
    EXPECT_EQ(r.ax, 0x2D00);
    r.ax = 0x0200;
    m.pc->intr(0x16, r);
    EXPECT_EQ(r.al() & 0x0C, 0x0C);
    EXPECT_EQ(r.al() & pc::key_flag::kInsert, pc::key_flag::kInsert);
    r.ax = 0x0000;
    m.pc->intr(0x16, r);
    r.ax = 0x0100;
    m.pc->intr(0x16, r); // nothing waiting: the keys are let go
    r.ax = 0x0200;
    m.pc->intr(0x16, r);
    EXPECT_EQ(r.al() & 0x0F, 0);
    kb.toggle(pc::key_flag::kScrollLock);
    EXPECT_EQ(m.pc->memory().bda_byte(bda::kKeyFlags) & pc::key_flag::kScrollLock, pc::key_flag::kScrollLock);
    // Function 05h stores a key; the buffer refuses the sixteenth.
    for (int i = 0; i < 15; ++i) {
        r.ax = 0x0500;
        r.cx = 0x1C0D;
        m.pc->intr(0x16, r);
        EXPECT_EQ(r.al(), 0);
    }
    r.ax = 0x0500;
    m.pc->intr(0x16, r);
    EXPECT_EQ(r.al(), 1);
}

TEST(Bios, TicksFollowTheClockAndMidnightIsReportedOnce)
{
    pc::Config config;
    config.clock_start = pc::civil_seconds(pc::DateTime{1991, 3, 5, 23, 59, 58, 0, 0});
    pc_test::Machine m(config);
    int timer_calls = 0;
    m.pc->interrupts().install(FarPtr{0x3000, 0}, [&](Regs&) { ++timer_calls; });
    m.pc->interrupts().set_vector(0x1C, FarPtr{0x3000, 0});

    Regs r;
    r.ax = 0;
    m.pc->intr(0x1A, r);
    std::uint32_t start = (std::uint32_t{r.cx} << 16) | r.dx;
    EXPECT_EQ(start, 1573003u); // 86398 seconds at 1193180 / 65536 ticks a second, cut
    m.advance(std::chrono::seconds(1));
    r.ax = 0;
    m.pc->intr(0x1A, r);
    std::uint32_t later = (std::uint32_t{r.cx} << 16) | r.dx;
    EXPECT_NEAR(static_cast<double>(later - start), 18.2, 0.6);
    EXPECT_EQ(m.pc->memory().dword(FarPtr{0x40, bda::kTicks}), later);
    EXPECT_EQ(timer_calls, 1);
    EXPECT_EQ(r.al(), 0);

    m.advance(std::chrono::seconds(2));
    r.ax = 0;
    m.pc->intr(0x1A, r);
    EXPECT_EQ(r.al(), 1);
    EXPECT_LT((std::uint32_t{r.cx} << 16) | r.dx, 40u);
    r.ax = 0;
    m.pc->intr(0x1A, r);
    EXPECT_EQ(r.al(), 0);
    r.ax = 0x2A00;
    m.pc->intr(0x21, r);
    EXPECT_EQ(r.cx, 1991);
    EXPECT_EQ(r.dh(), 3);
    EXPECT_EQ(r.dl(), 6);
}

TEST(Bios, EquipmentAndVideoStateDescribeTheSimulatedMachine)
{
    struct Case {
        pc::Display display;
        std::uint8_t mode;
        std::uint16_t segment;
        bool ega;
    } cases[] = {
        {pc::Display::colour, 3, 0xB800, true},
        {pc::Display::cga, 3, 0xB800, false},
        {pc::Display::mono, 7, 0xB000, false},
        {pc::Display::ega_mono, 7, 0xB000, true},
    };
    for (const auto& c : cases) {
        pc::Config config;
        config.display = c.display;
        pc_test::Machine m(config);
        pc::Memory& mem = m.pc->memory();
        EXPECT_EQ(mem.bda_byte(bda::kVideoMode), c.mode);
        EXPECT_EQ(mem.bda_word(bda::kEquipment) & 0x30, c.mode == 7 ? 0x30 : 0x20);
        EXPECT_EQ(mem.bda_word(bda::kEquipment) & 0xC1, 0x01); // one diskette drive
        Regs r;
        r.ax = 0x1200;
        r.bx = 0x0010;
        m.pc->intr(0x10, r);
        EXPECT_EQ(r.bl() != 0x10, c.ega);
        // Teletype output lands in the buffer of the mode; the cursor shape
        // goes to 0040:0060 and 0040:0061.
        r.ax = 0x0E41;
        m.pc->intr(0x10, r);
        EXPECT_EQ(mem.byte(FarPtr{c.segment, 0}), 'A');
        r.ax = 0x0100;
        r.cx = 0x2607;
        m.pc->intr(0x10, r);
        EXPECT_EQ(mem.bda_byte(bda::kCursorStart), 0x26);
        EXPECT_EQ(mem.bda_byte(bda::kCursorEnd), 0x07);
        EXPECT_FALSE(m.pc->video().cursor_visible());
    }
}

// DESQview shows what a program writes into its shadow buffer at the next
// polling point; TopView waits for the refresh call. A cell written to the
// screen directly stays until the shadow buffer's cell changes.
TEST(Bios, DesqviewShowsTheShadowBufferWithoutARefresh)
{
    for (const auto kind : {pc::MultitaskerKind::desqview, pc::MultitaskerKind::topview}) {
        const bool shown = kind == pc::MultitaskerKind::desqview;
        SCOPED_TRACE(shown ? "desqview" : "topview");
        pc::Config config;
        config.multitasker = kind;
        pc_test::Machine m(config);
        const FarPtr shadow = m.pc->video().shadow_buffer();
        ASSERT_FALSE(shadow.is_null());
        m.pc->memory().set_byte(m.pc->video().cell(0, 1), 'D');
        m.pc->memory().set_byte(shadow, 'Z');
        m.pc->poll();
        EXPECT_EQ(m.pc->video().char_at(0, 0), shown ? 'Z' : ' ');
        EXPECT_EQ(m.pc->video().char_at(0, 1), 'D');
        m.pc->memory().set_byte(shadow.plus(2), 'Q');
        m.pc->poll();
        EXPECT_EQ(m.pc->video().char_at(0, 1), shown ? 'Q' : 'D');
    }
}

TEST(Bios, MultitaskerExpandedMemoryAndMouseAnswerAsConfigured)
{
    pc::Config config;
    config.multitasker = pc::MultitaskerKind::desqview;
    config.multitasker_version = 0x0226;
    config.ems = pc::Ems{true, 0x40, 64, 32, 0};
    config.mouse_buttons = 3;
    pc_test::Machine m(config);
    Regs r;
    r.ax = 0x1022;
    m.pc->intr(0x15, r);
    EXPECT_EQ(r.bx, 0x0226);
    r = {};
    r.ax = 0x2B01;
    r.cx = 0x4445;
    r.dx = 0x5351;
    m.pc->intr(0x21, r);
    EXPECT_NE(r.al(), 0xFF);
    r = {};
    r.ax = 0xFE00;
    r.es = 0xB800;
    m.pc->intr(0x10, r);
    EXPECT_EQ((FarPtr{r.es, r.di}), m.pc->video().shadow_buffer());
    // A refresh copies the shadow buffer to the screen.
    m.pc->memory().set_byte(FarPtr{r.es, r.di}, 'Z');
    r.ax = 0xFF00;
    r.cx = 1;
    m.pc->intr(0x10, r);
    EXPECT_EQ(m.pc->video().char_at(0, 0), 'Z');

    EXPECT_TRUE(m.dos().open("EMMXXXX0", pc::open_mode::kRead).ok());
    r = {};
    r.ax = 0x4600;
    m.pc->intr(0x67, r);
    EXPECT_EQ(r.ah(), 0);
    EXPECT_EQ(r.al(), 0x40);
    r.ax = 0x4200;
    m.pc->intr(0x67, r);
    EXPECT_EQ(r.bx, 32);
    EXPECT_EQ(r.dx, 64);

    r = {};
    m.pc->intr(0x33, r);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_EQ(r.bx, 3);
    m.pc->mouse().move_to_cell(20, 40);
    m.pc->mouse().click(1 | 2);
    r = {};
    r.ax = 3;
    m.pc->intr(0x33, r);
    EXPECT_EQ(r.bx, 3); // both held for one look
    EXPECT_EQ(r.dx, 19 * 8);
    r.ax = 3;
    m.pc->intr(0x33, r);
    EXPECT_EQ(r.bx, 0);
    r = {};
    r.ax = 5;
    r.bx = 1;
    m.pc->intr(0x33, r);
    EXPECT_EQ(r.bx, 1); // one press of the right button
}

TEST(Bios, WithoutMouseOrMultitaskerTheProbesFindNothing)
{
    pc_test::Machine m;
    pc::FarPtr v = m.pc->interrupts().vector(0x33);
    EXPECT_EQ(m.pc->memory().byte(v), 0xCF); // an IRET
    Regs r;
    r.ax = 0x1022;
    m.pc->intr(0x15, r);
    EXPECT_EQ(r.bx, 0);
    r.ax = 0x2B01;
    r.cx = 0x4445;
    r.dx = 0x5351;
    m.pc->intr(0x21, r);
    EXPECT_EQ(r.al(), 0xFF);
    EXPECT_EQ(m.dos().open("EMMXXXX0", pc::open_mode::kRead).error, pc::Error::file_not_found);
}

TEST(Bios, PortsEndRetraceWaitsAndTheSpeakerGateSoundsTheTimerTone)
{
    pc_test::Machine m;
    pc::Pc& pc = *m.pc;
    std::uint8_t a = pc.in(0x3DA), b = pc.in(0x3DA);
    EXPECT_NE(a & 0x08, b & 0x08);
    // Divisor 1331 into channel 2, then the gate on and off.
    pc.out(0x43, 0xB6);
    pc.out(0x42, 1331 & 0xFF);
    pc.out(0x42, 1331 >> 8);
    pc.out(0x61, pc.in(0x61) | 3);
    pc.out(0x61, pc.in(0x61) & 0xFC);
    pc.beep();
    EXPECT_EQ(pc.transcript().lines(), (std::vector<std::string>{"beep 896 Hz", "beep"}));
}
