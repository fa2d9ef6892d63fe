// Timer, equipment, serial, system, time-of-day, multiplex and
// expanded-memory services.
#include "pc/bios/bios_system.h"

#include "pc/machine/machine.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace pc {

namespace {

// Sets up the interrupt handlers for the system services and the BIOS data words they report.
// install_system_services fills in the equipment and memory words, then installs one handler per
// interrupt; the longer ones are the functions int1a and int67. The handlers hold references to
// the Pc or its memory and look up configuration, clock and data words at each call, so the Pc
// must outlive them. The only state kept here between calls is the count of busy answers of the
// expanded-memory manager.
std::uint8_t bcd(int v) { return static_cast<std::uint8_t>(((v / 10) << 4) | (v % 10)); }

void int14_plain(Regs& r)
{
    // No serial port is fitted: every function answers with the line
    // status of a port that is not there, the time-out bit alone, so that
    // no call looks as if it had been carried out.
    r.ax = 0x8000;
}

void int1a(Pc& pc, Regs& r)
{
    switch (r.ah()) {
    case 0x00: {
        // Polls before the count is read, so that the answer reflects the state after the poll.
        pc.poll();
        std::uint32_t t = pc.clock().ticks();
        r.cx = static_cast<std::uint16_t>(t >> 16);
        r.dx = static_cast<std::uint16_t>(t & 0xFFFF);
        r.set_al(pc.clock().take_midnight() ? 1 : 0);
        return;
    }
    case 0x02: {
        DateTime t = pc.clock().now();
        r.set_ch(bcd(t.hour));
        r.set_cl(bcd(t.minute));
        r.set_dh(bcd(t.second));
        r.set_dl(0);
        r.carry = false;
        return;
    }
    case 0x04: {
        DateTime t = pc.clock().now();
        // Century and year go out as separate BCD bytes: 2031 gives CH 20h and CL 31h.
        r.set_ch(bcd(t.year / 100));
        r.set_cl(bcd(t.year % 100));
        r.set_dh(bcd(t.month));
        r.set_dl(bcd(t.day));
        r.carry = false;
        return;
    }
    // Other functions leave the registers and the carry flag as the caller set them.
    default:
        return;
    }
}

void int67(Pc& pc, Regs& r, int& busy_left)
{
    const Ems& ems = pc.config().ems;
    // With status 82h the first calls use up busy_left, whatever function they ask for; once it is
    // 0 the calls get past both tests and are answered normally.
    if (ems.status == 0x82 && busy_left > 0) {
        // A manager that is busy for a while, then answers.
        --busy_left;
        r.set_ah(0x82);
        return;
    }
    // A status other than 0 and 82h is permanent: each call gets it back in AH and no function is
    // carried out.
    if (ems.status != 0 && ems.status != 0x82) {
        r.set_ah(ems.status);
        return;
    }
    switch (r.ah()) {
    case 0x40:
        r.set_ah(0);
        return;
    case 0x41:
        r.set_ah(0);
        r.bx = 0xD000;
        return;
    case 0x42:
        r.set_ah(0);
        r.bx = ems.free_pages;
        r.dx = ems.total_pages;
        return;
    case 0x46:
        r.set_ah(0);
        r.set_al(ems.version);
        return;
    default:
        r.set_ah(0x84);
        return;
    }
}

} // namespace

void install_system_services(Pc& pc)
{
    Interrupts& ints = pc.interrupts();
    Memory& m = pc.memory();
    const Config& config = pc.config();

    // The highest diskette drive counts, not the number of entries: B alone gives 2, since the
    // equipment word can only tell how many there are.
    int diskettes = 0;
    for (const auto& d : config.drives) {
        if (d.letter == 'A')
            diskettes = std::max(diskettes, 1);
        if (d.letter == 'B')
            diskettes = 2;
    }
    // Keeps just bits 4 and 5, the initial video mode, and builds the rest anew. Bit 0 says that
    // diskettes exist and bits 6 and 7 hold their number less one: two drives add 0041h.
    std::uint16_t equipment = m.bda_word(bda::kEquipment) & 0x0030;
    if (diskettes > 0)
        equipment |= static_cast<std::uint16_t>(0x0001 | ((diskettes - 1) << 6));
    m.set_bda_word(bda::kEquipment, equipment);
    m.set_bda_word(bda::kMemoryKib, 640);

    ints.set_vector(0x08, ints.install_rom([&pc](Regs&) { pc.intr(0x1C); }));
    // Read from the data area at each call, so a program that changes the word there sees its own
    // value returned.
    ints.set_vector(0x11, ints.install_rom([&m](Regs& r) { r.ax = m.bda_word(bda::kEquipment); }));
    ints.set_vector(0x12, ints.install_rom([&m](Regs& r) { r.ax = m.bda_word(bda::kMemoryKib); }));
    ints.set_vector(0x14, ints.install_rom(int14_plain));
    ints.set_vector(0x15, ints.install_rom([&pc](Regs& r) {
        bool multitasker = pc.config().multitasker != MultitaskerKind::none;
        // The probe returns here even without a multitasker, with BX untouched and no error set;
        // the caller tells the cases apart by BX.
        if (r.ax == 0x1022) {
            if (multitasker)
                r.bx = pc.config().multitasker_version;
            return;
        }
        // Without a multitasker the pause falls through to the unsupported answer at the end,
        // carry set and AH 86h.
        if (r.ax == 0x1000 && multitasker) {
            pc.idle();
            return;
        }
        if (r.ah() == 0x4F) {
            // The keyboard intercept: every key passes, carry stays set.
            r.carry = true;
            return;
        }
        r.carry = true;
        r.set_ah(0x86);
    }));
    ints.set_vector(0x17, ints.install_rom([](Regs& r) { r.set_ah(0x30); }));
    ints.set_vector(0x1A, ints.install_rom([&pc](Regs& r) { int1a(pc, r); }));
    ints.set_vector(0x28, ints.install_rom([](Regs&) {}));
    ints.set_vector(0x2F, ints.install_rom([&pc](Regs& r) {
        // Without a multitasker AL keeps the 80h of the call, which tells the caller that the
        // release is not supported.
        if (r.ax == 0x1680 && pc.config().multitasker != MultitaskerKind::none) {
            pc.idle();
            r.set_al(0);
        }
    }));
    if (config.ems.present) {
        // Shared, because the count must outlive this function and stay one count if the handler
        // is copied. Three calls find the manager busy, the fourth is served.
        auto busy_left = std::make_shared<int>(3);
        ints.set_vector(0x67, ints.install_rom([&pc, busy_left](Regs& r) { int67(pc, r, *busy_left); }));
    }
}

} // namespace pc
