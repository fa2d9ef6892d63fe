// Interrupt 21h, the program and the system: terminate and exit codes,
// memory blocks, the program segment prefix, date and time, version,
// country information, interrupt vectors, Ctrl-Break and the extended
// error.
#include "pc/dos/dos.h"

#include "pc/dos/dos_int21.h"
#include "pc/machine/machine.h"

namespace pc {

// Supplies the calls about the running program and the machine around it. Handlers for termination
// and memory blocks go to the Dos services, while vectors, date, time, version and country data
// come straight from the machine's parts behind pc_. The exit code and the extended error are read
// from Dos members that other calls leave behind. Failure is not signalled in one way: memory
// calls use carry, but setting the clock answers in AL alone.
std::span<const Dos::Int21Call> Dos::system_calls()
{
    // Functions 51h and 62h give the same fixed segment, which is why 50h can ignore what it is
    // handed.
    static constexpr Int21Call kCalls[] = {
        {0x00, [](Dos& d, Regs&) { d.terminate(0); }},
        {0x4C, [](Dos& d, Regs& r) { d.terminate(r.al()); }},
        {0x4D, [](Dos& d, Regs& r) { r.ax = static_cast<std::uint16_t>(d.child_code_ & 0xFF); }},
        {0x48, [](Dos& d, Regs& r) {
             // BX is the size asked for on the way in and, on failure, the largest free block on
             // the way out. A program can therefore ask for FFFFh paragraphs just to learn how
             // much it may have.
             auto seg = d.allocate(r.bx);
             set_ax(r, seg);
             if (!seg.ok())
                 r.bx = d.largest_free_block();
         }},
        {0x49, [](Dos& d, Regs& r) { set_error(r, d.free(r.es)); }},
        {0x4A, [](Dos& d, Regs& r) {
             // The error is kept in a local because BX is needed for the request before it is
             // replaced with the largest block.
             Error e = d.resize(r.es, r.bx);
             set_error(r, e);
             if (e != Error::none)
                 r.bx = d.largest_free_block();
         }},
        {0x50, [](Dos&, Regs&) {}}, // set PSP: there is one program
        {0x51, [](Dos&, Regs& r) { r.bx = kPspSegment; }},
        {0x62, [](Dos&, Regs& r) { r.bx = kPspSegment; }},
        {0x25, [](Dos& d, Regs& r) { d.pc_.interrupts().set_vector(r.al(), FarPtr{r.ds, r.dx}); }},
        {0x35, [](Dos& d, Regs& r) {
             FarPtr v = d.pc_.interrupts().vector(r.al());
             r.es = v.segment;
             r.bx = v.offset;
         }},
        {0x2A, [](Dos& d, Regs& r) {
             // One reading of the clock serves all the fields, so they belong to the same moment
             // even around midnight.
             DateTime t = d.pc_.clock().now();
             r.cx = static_cast<std::uint16_t>(t.year);
             r.set_dh(static_cast<std::uint8_t>(t.month));
             r.set_dl(static_cast<std::uint8_t>(t.day));
             r.set_al(static_cast<std::uint8_t>(t.weekday));
         }},
        {0x2B, [](Dos& d, Regs& r) {
             // DESQview answers this impossible date with its version.
             const Config& c = d.pc_.config();
             // As a date this would be year 17477 (4445h), month 83 (53h), so no real request is
             // caught. The early return keeps the clock untouched; without DESQview the values go
             // on to set_date like any others.
             if (c.multitasker == MultitaskerKind::desqview && r.cx == 0x4445 && r.dx == 0x5351) {
                 r.ax = c.multitasker_version;
                 return;
             }
             r.set_al(d.pc_.clock().set_date(r.cx, r.dh(), r.dl()) ? 0 : 0xFF);
         }},
        {0x2C, [](Dos& d, Regs& r) {
             DateTime t = d.pc_.clock().now();
             r.set_ch(static_cast<std::uint8_t>(t.hour));
             r.set_cl(static_cast<std::uint8_t>(t.minute));
             r.set_dh(static_cast<std::uint8_t>(t.second));
             r.set_dl(static_cast<std::uint8_t>(t.hundredths));
         }},
        {0x2D, [](Dos& d, Regs& r) { r.set_al(d.pc_.clock().set_time(r.ch(), r.cl(), r.dh()) ? 0 : 0xFF); }},
        {0x30, [](Dos& d, Regs& r) {
             // The major number is in the low byte: version 6.22 gives AL = 6, AH = 22 and so AX =
             // 1606h.
             r.set_al(d.pc_.config().dos_major);
             r.set_ah(d.pc_.config().dos_minor);
             r.bx = 0xFF00;
             r.cx = 0;
         }},
        {0x33, [](Dos&, Regs& r) {
             // Ctrl-Break checking: reported off, setting it is ignored.
             if (r.al() == 0)
                 r.set_dl(0);
         }},
        {0x38, [](Dos& d, Regs& r) {
             const Country& c = d.pc_.config().country;
             Memory& m = d.pc_.memory();
             FarPtr b{r.ds, r.dx};
             // Clearing comes first because the fields below are short strings of which only the
             // first character is written. The zero after '$' at offset 2, or after the separators
             // at 7, 9, 11 and 13, is the one left by this fill.
             m.fill(b, 34, 0);
             m.set_word(b, c.date_format);
             m.set_byte(b.plus(2), '$');
             m.set_byte(b.plus(7), ',');
             m.set_byte(b.plus(9), '.');
             m.set_byte(b.plus(11), static_cast<std::uint8_t>(c.date_separator));
             m.set_byte(b.plus(13), static_cast<std::uint8_t>(c.time_separator));
             m.set_byte(b.plus(16), 2);
             m.set_byte(b.plus(17), c.clock_24h ? 1 : 0);
             m.set_byte(b.plus(22), ',');
             r.bx = 1;
             r.carry = false;
         }},
        {0x59, [](Dos& d, Regs& r) {
             // Extended error, class 1 (out of resource), action 1 (retry),
             // locus 1 (unknown).
             r.ax = code(d.last_error_);
             // One word fills both halves, BH with the class and BL with the action.
             r.bx = 0x0101;
             r.set_ch(1);
         }},
    };
    return kCalls;
}

} // namespace pc
