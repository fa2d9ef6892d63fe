// Interrupt 21h, the functions that reach beyond the file system: console
// input and output through the keyboard and the video BIOS, and the start
// of programs through the command interpreter.
#include "pc/dos/dos.h"

#include "pc/shell/command.h"
#include "pc/dos/dos_int21.h"
#include "pc/dos/dos_names.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/machine.h"

namespace pc {

namespace {

void echo(Pc& pc, std::uint8_t c) { pc.console_write(std::string(1, static_cast<char>(c))); }

} // namespace

std::span<const Dos::Int21Call> Dos::console_calls()
{
    static constexpr Int21Call kCalls[] = {
        {0x01, [](Dos& d, Regs& r) {
             auto c = static_cast<std::uint8_t>(d.pc_.keyboard().read() & 0xFF);
             echo(d.pc_, c);
             r.set_al(c);
         }},
        {0x02, [](Dos& d, Regs& r) {
             echo(d.pc_, r.dl());
             r.set_al(r.dl());
         }},
        {0x06, [](Dos& d, Regs& r) {
             // Direct console output, or with DL = FFh input without waiting.
             if (r.dl() != 0xFF) {
                 echo(d.pc_, r.dl());
                 return;
             }
             Keyboard& kb = d.pc_.keyboard();
             if (auto key = kb.check()) {
                 kb.take();
                 r.set_al(static_cast<std::uint8_t>(*key & 0xFF));
                 r.zero = false;
             } else {
                 r.set_al(0);
                 r.zero = true;
             }
         }},
        {0x07, [](Dos& d, Regs& r) { r.set_al(static_cast<std::uint8_t>(d.pc_.keyboard().read() & 0xFF)); }},
        {0x08, [](Dos& d, Regs& r) { r.set_al(static_cast<std::uint8_t>(d.pc_.keyboard().read() & 0xFF)); }},
        {0x09, [](Dos& d, Regs& r) {
             // The text at DS:DX up to "$".
             Memory& m = d.pc_.memory();
             std::string text;
             FarPtr p{r.ds, r.dx};
             for (std::size_t i = 0; i < 0xFFFF; ++i) {
                 char c = static_cast<char>(m.byte(p.plus(static_cast<std::uint16_t>(i))));
                 if (c == '$')
                     break;
                 text.push_back(c);
             }
             d.pc_.console_write(text);
             r.set_al('$');
         }},
        {0x0B, [](Dos& d, Regs& r) { r.set_al(d.pc_.keyboard().check() ? 0xFF : 0); }},
        {0x0C, [](Dos& d, Regs& r) {
             // Clears the type-ahead buffer, then reads with function AL.
             d.pc_.keyboard().clear();
             std::uint8_t next = r.al();
             if (next == 0x01 || next == 0x06 || next == 0x07 || next == 0x08) {
                 r.set_ah(next);
                 d.int21(r);
             }
         }},
        {0x4B, [](Dos& d, Regs& r) {
             // Load and execute: the command interpreter with "/C line" runs
             // the line; any other program runs with its command tail.
             if (r.al() != 0) {
                 set_error(r, Error::invalid_function);
                 return;
             }
             Memory& m = d.pc_.memory();
             std::string program = path_at_ds_dx(m, r);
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
             d.pc_.command().run(line);
             r.carry = false;
         }},
    };
    return kCalls;
}

} // namespace pc
