// What the areas of the register interface of interrupt 21h share: how a
// result goes back into the registers (carry set and AX = the error code
// on failure) and how a path is read from memory.
#pragma once

#include "pc/dos/dos.h"
#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

#include <string>

namespace pc {

inline void set_error(Regs& r, Error e)
{
    r.carry = e != Error::none;
    if (r.carry)
        r.ax = code(e);
}

// A 16-bit result in AX, or the error.
inline void set_ax(Regs& r, const Result<std::uint16_t>& result)
{
    set_error(r, result.error);
    if (result.ok())
        r.ax = result.value;
}

// The ASCIIZ path at DS:DX.
inline std::string path_at_ds_dx(Memory& m, const Regs& r) { return m.read_asciiz(FarPtr{r.ds, r.dx}); }

} // namespace pc
