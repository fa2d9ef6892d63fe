// DOS functions that reach beyond the file system: console input through
// the keyboard, and the start of programs through the command interpreter.
#include "dos.h"

#include "command.h"
#include "dos_names.h"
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
    case 0x4B: {
        // Load and execute: the command interpreter with "/C line" runs
        // the line; any other program runs with its command tail.
        if (r.al() != 0) {
            r.carry = true;
            r.ax = code(Error::invalid_function);
            return;
        }
        Memory& m = pc_.memory();
        std::string program = m.read_asciiz(FarPtr{r.ds, r.dx});
        FarPtr tail_ptr = m.far_ptr(FarPtr{r.es, static_cast<std::uint16_t>(r.bx + 2)});
        std::string tail = m.read_string(tail_ptr.plus(1), m.byte(tail_ptr));
        std::string upper = dos_upper(program);
        std::string line;
        auto slash_c = dos_upper(tail).find("/C");
        if (upper.size() >= 11 && upper.compare(upper.size() - 11, 11, "COMMAND.COM") == 0 &&
            slash_c != std::string::npos)
            line = tail.substr(slash_c + 2);
        else
            line = program + tail;
        pc_.command().run(line);
        r.carry = false;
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
