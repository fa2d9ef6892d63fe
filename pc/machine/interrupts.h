// Interrupt vectors and the code behind them. Emulated memory holds no
// machine code that runs; instead a C++ handler can own an address in
// memory, and a call through a vector (INT n) or a far call goes to the
// handler that owns the address the vector holds. Changing a vector, with
// set_vector or DOS function 25h, therefore redirects calls exactly as on
// DOS, and a resident program can hook an interrupt by owning an address in
// its own block of memory and pointing the vector there (chaining to the
// old vector with call_far when it wants to).
#pragma once

#include "pc/machine/memory.h"
#include "pc/machine/regs.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace pc {

using Handler = std::function<void(Regs&)>;

class Interrupts {
public:
    // The byte at the default vector target: an IRET, so that calling an
    // unused interrupt does nothing, as on a PC whose BIOS points unused
    // vectors at an IRET.
    static constexpr FarPtr kIretStub{0xF000, 0xFF53};
    static constexpr std::uint8_t kIretOpcode = 0xCF;

    explicit Interrupts(Memory& memory);

    // Makes `handler` the code at `entry`, replacing any handler there.
    // The memory bytes at `entry` are left as they are: an owner that wants
    // programs to see code there (a signature before the entry, an opcode at
    // it) writes those bytes itself.
    void install(FarPtr entry, Handler handler);
    void remove(FarPtr entry);
    bool has_handler(FarPtr entry) const;

    // A handler of the virtual PC's own, in the BIOS ROM segment: the next
    // free 16-byte slot there gets the handler and an STI opcode, so that
    // the code at the address does not begin with an IRET.
    FarPtr install_rom(Handler handler);

    FarPtr vector(std::uint8_t n) const;
    void set_vector(std::uint8_t n, FarPtr entry);

    // INT n with the registers given: runs the handler that owns the
    // address in vector n. An address without a handler that holds an IRET
    // returns at once; any other address throws Fault.
    void call(std::uint8_t n, Regs& regs);
    // A far call to `entry` (how a hooked handler chains to the old one).
    void call_far(FarPtr entry, Regs& regs);

private:
    Memory& memory_;
    std::unordered_map<std::uint32_t, Handler> handlers_;
    std::uint16_t next_rom_ = 0xE000;
};

} // namespace pc
