// Interrupt 21h, drives and disks: disk reset, select and query the
// current drive, free space.
#include "pc/dos/dos.h"

#include "pc/dos/dos_int21.h"

namespace pc {

std::span<const Dos::Int21Call> Dos::drive_calls()
{
    static constexpr Int21Call kCalls[] = {
        {0x0D, [](Dos&, Regs&) {}}, // disk reset: nothing is buffered
        {0x0E, [](Dos& d, Regs& r) { r.set_al(d.select_drive(r.dl())); }},
        {0x19, [](Dos& d, Regs& r) { r.set_al(d.current_drive()); }},
        {0x36, [](Dos& d, Regs& r) {
             // AX = FFFFh for a drive that does not exist or cannot be read.
             auto space = d.free_space(r.dl());
             if (!space.ok()) {
                 r.ax = 0xFFFF;
                 return;
             }
             r.ax = space.value.sectors_per_cluster;
             r.bx = space.value.free_clusters;
             r.cx = space.value.bytes_per_sector;
             r.dx = space.value.total_clusters;
         }},
    };
    return kCalls;
}

} // namespace pc
