// Interrupt 21h, files by handle: create, open, read, write, seek, close,
// duplicate, delete, rename, attributes, date and time, and the IOCTL
// queries.
#include "pc/dos/dos.h"

#include "pc/dos/dos_int21.h"
#include "pc/machine/machine.h"

#include <algorithm>
#include <vector>

namespace pc {

// Supplies the file calls as static rows of captureless lambdas, with a second table nested under
// 44h for the IOCTL subfunctions. Handlers turn registers and emulated memory into arguments for a
// Dos service, then report through set_error or set_ax so that carry and AX agree. Registers that
// carry further results are written only after the service has succeeded, so a failed call leaves
// them as the program set them.
std::span<const Dos::Int21Call> Dos::file_calls()
{
    // IOCTL (function 44h), by the subfunction in AL.
    static constexpr Int21Call kIoctlCalls[] = {
        {0x00, [](Dos& d, Regs& r) {
             auto info = d.device_info(r.bx);
             set_error(r, info.error);
             if (info.ok())
                 r.dx = info.value;
         }},
        {0x07, [](Dos& d, Regs& r) {
             auto ready = d.output_ready(r.bx);
             set_error(r, ready.error);
             if (ready.ok())
                 r.set_al(ready.value ? 0xFF : 0);
         }},
        {0x08, [](Dos& d, Regs& r) {
             // Whether the drive's medium is removable: 0 for a diskette.
             Drives& drives = d.pc_.drives();
             // BL = 0 means the current drive and other values count letters from 1, so BL = 3
             // gives 'A' + 3 - 1 = 'C'.
             const Drive* drive = drives.find(r.bl() == 0 ? drives.current() : static_cast<char>('A' + r.bl() - 1));
             if (!drive) {
                 set_error(r, Error::invalid_drive);
                 return;
             }
             r.carry = false;
             r.ax = drive->diskette ? 0 : 1;
         }},
        {0x0E, [](Dos&, Regs& r) {
             // The logical drive map: one letter per drive.
             r.carry = false;
             r.set_al(0);
         }},
    };
    static constexpr Int21Call kCalls[] = {
        {0x3C, [](Dos& d, Regs& r) { set_ax(r, d.create(path_at_ds_dx(d.pc_.memory(), r), r.cl())); }},
        {0x5B, [](Dos& d, Regs& r) { set_ax(r, d.create_new(path_at_ds_dx(d.pc_.memory(), r), r.cl())); }},
        {0x3D, [](Dos& d, Regs& r) { set_ax(r, d.open(path_at_ds_dx(d.pc_.memory(), r), r.al())); }},
        {0x3E, [](Dos& d, Regs& r) { set_error(r, d.close(r.bx)); }},
        {0x3F, [](Dos& d, Regs& r) {
             std::vector<std::uint8_t> buf(r.cx);
             auto n = d.read(r.bx, buf);
             // A short read copies back just the bytes that arrived; the rest of the program's
             // buffer keeps its contents.
             if (n.ok())
                 d.pc_.memory().write(FarPtr{r.ds, r.dx}, std::span<const std::uint8_t>(buf.data(), n.value));
             set_ax(r, n);
         }},
        {0x40, [](Dos& d, Regs& r) {
             // CX = 0 gives an empty buffer that still goes to write, so the meaning of a
             // zero-length write is decided there.
             std::vector<std::uint8_t> buf(r.cx);
             d.pc_.memory().read(FarPtr{r.ds, r.dx}, buf);
             set_ax(r, d.write(r.bx, buf));
         }},
        {0x41, [](Dos& d, Regs& r) { set_error(r, d.remove(path_at_ds_dx(d.pc_.memory(), r))); }},
        {0x42, [](Dos& d, Regs& r) {
             // CX:DX is one signed distance: CX = FFFFh with DX = FFFEh joins to FFFFFFFEh, which
             // is -2. CX is widened first so that the shift stays unsigned.
             auto offset = static_cast<std::int32_t>((std::uint32_t{r.cx} << 16) | r.dx);
             // Every AL above 2 arrives as 3, so seek has one value to judge instead of 253.
             auto pos = d.seek(r.bx, offset, static_cast<Seek>(std::min<std::uint8_t>(r.al(), 3)));
             set_error(r, pos.error);
             if (pos.ok()) {
                 // The new position goes back split the same way: 12345h returns DX = 1 and AX =
                 // 2345h.
                 r.dx = static_cast<std::uint16_t>(pos.value >> 16);
                 r.ax = static_cast<std::uint16_t>(pos.value & 0xFFFF);
             }
         }},
        {0x43, [](Dos& d, Regs& r) {
             std::string path = path_at_ds_dx(d.pc_.memory(), r);
             // AL = 0 asks for the attributes and any other value sets them from CL.
             if (r.al() != 0) {
                 set_error(r, d.set_attributes(path, r.cl()));
                 return;
             }
             auto a = d.attributes(path);
             set_error(r, a.error);
             if (a.ok())
                 r.cx = a.value;
         }},
        {0x44, [](Dos& d, Regs& r) {
             // The IOCTL table is static, which is what lets this lambda use it without a capture.
             for (const auto& call : kIoctlCalls) {
                 if (call.function == r.al()) {
                     call.handler(d, r);
                     return;
                 }
             }
             set_error(r, Error::invalid_function);
         }},
        {0x45, [](Dos& d, Regs& r) { set_ax(r, d.duplicate(r.bx)); }},
        {0x56, [](Dos& d, Regs& r) {
             Memory& m = d.pc_.memory();
             set_error(r, d.rename(path_at_ds_dx(m, r), m.read_asciiz(FarPtr{r.es, r.di})));
         }},
        {0x57, [](Dos& d, Regs& r) {
             if (r.al() != 0) {
                 set_error(r, d.set_file_time(r.bx, FileTime{r.cx, r.dx}));
                 return;
             }
             auto t = d.file_time(r.bx);
             set_error(r, t.error);
             if (t.ok()) {
                 r.cx = t.value.time;
                 r.dx = t.value.date;
             }
         }},
    };
    return kCalls;
}

} // namespace pc
