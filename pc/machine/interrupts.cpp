// Vector table access and dispatch of interrupt calls to C++ handlers.
#include "pc/machine/interrupts.h"

#include "pc/machine/errors.h"

#include <cstdio>

namespace pc {

Interrupts::Interrupts(Memory& memory) : memory_(memory)
{
    memory_.set_byte(kIretStub, kIretOpcode);
    // Every vector of the BIOS and DOS range starts at the IRET; the rest,
    // left to programs, start as null pointers.
    for (int n = 0; n < 0x80; ++n)
        set_vector(static_cast<std::uint8_t>(n), kIretStub);
}

void Interrupts::install(FarPtr entry, Handler handler)
{
    handlers_[entry.linear()] = std::move(handler);
}

void Interrupts::remove(FarPtr entry) { handlers_.erase(entry.linear()); }

bool Interrupts::has_handler(FarPtr entry) const
{
    return handlers_.count(entry.linear()) != 0;
}

FarPtr Interrupts::install_rom(Handler handler)
{
    if (next_rom_ >= 0xFF00)
        throw Fault("no room left for BIOS handlers");
    FarPtr entry{0xF000, next_rom_};
    next_rom_ = static_cast<std::uint16_t>(next_rom_ + 16);
    memory_.set_byte(entry, 0xFB); // STI
    memory_.set_byte(entry.plus(1), kIretOpcode);
    install(entry, std::move(handler));
    return entry;
}

FarPtr Interrupts::vector(std::uint8_t n) const
{
    return memory_.far_ptr(FarPtr{0, static_cast<std::uint16_t>(n * 4)});
}

void Interrupts::set_vector(std::uint8_t n, FarPtr entry)
{
    memory_.set_far_ptr(FarPtr{0, static_cast<std::uint16_t>(n * 4)}, entry);
}

void Interrupts::call(std::uint8_t n, Regs& regs)
{
    FarPtr entry = vector(n);
    auto it = handlers_.find(entry.linear());
    if (it == handlers_.end()) {
        if (memory_.byte(entry) == kIretOpcode)
            return;
        char what[96];
        std::snprintf(what, sizeof what, "interrupt %02Xh leads to %s, where there is no code",
                      unsigned{n}, to_string(entry).c_str());
        throw Fault(what);
    }
    // A copy, so that a handler may unhook itself while it runs.
    Handler handler = it->second;
    handler(regs);
}

void Interrupts::call_far(FarPtr entry, Regs& regs)
{
    auto it = handlers_.find(entry.linear());
    if (it == handlers_.end()) {
        if (memory_.byte(entry) == kIretOpcode)
            return;
        throw Fault("far call to " + to_string(entry) + ", where there is no code");
    }
    Handler handler = it->second;
    handler(regs);
}

} // namespace pc
