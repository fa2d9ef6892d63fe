// DOS functions that reach beyond the file system: console input through
// the keyboard, and the start of programs through the command interpreter.
#include "dos.h"

#include "keyboard.h"
#include "machine.h"
#include "regs.h"

namespace pc {

void Dos::extra_int21(Regs& r)
{
    Keyboard& kb = pc_.keyboard();
    auto echo = [&](std::uint8_t c) { pc_.console_write(std::string(1, static_cast<char>(c))); };
    switch (r.ah()) {
    case 0x01: {
        auto c = static_cast<std::uint8_t>(kb.read() & 0xFF);
        echo(c);
        r.set_al(c);
        return;
    }
    case 0x06:
        if (r.dl() != 0xFF) {
            echo(r.dl());
            return;
        }
        if (auto code = kb.check()) {
            kb.take();
            r.set_al(static_cast<std::uint8_t>(*code & 0xFF));
            r.zero = false;
        } else {
            r.set_al(0);
            r.zero = true;
        }
        return;
    case 0x07:
    case 0x08:
        r.set_al(static_cast<std::uint8_t>(kb.read() & 0xFF));
        return;
    case 0x0B:
        r.set_al(kb.check() ? 0xFF : 0);
        return;
    case 0x0C: {
        kb.clear();
        std::uint8_t next = r.al();
        if (next == 0x01 || next == 0x06 || next == 0x07 || next == 0x08) {
            r.set_ah(next);
            extra_int21(r);
        }
        return;
    }
    default:
        // DOS answers a function it does not know with AL = 0.
        r.set_al(0);
        r.carry = true;
        return;
    }
}

} // namespace pc
