// DOS functions that reach beyond the file system: console input and the
// start of programs through the command interpreter.
#include "dos.h"

#include "machine.h"
#include "regs.h"

namespace pc {

void Dos::extra_int21(Regs& r)
{
    // DOS answers a function it does not know with AL = 0.
    r.set_al(0);
    r.carry = true;
}

} // namespace pc
