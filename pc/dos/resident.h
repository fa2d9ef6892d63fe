// Resident programs on the virtual PC: a program that stays in memory and
// answers an interrupt (the mail service's communications driver, a mouse
// driver) owns a small block of DOS memory, its stub. The stub holds what
// other programs may inspect (a signature just before the handler's entry
// point) and the entry point itself, which a C++ handler owns; pointing an
// interrupt vector at the entry makes every call through the vector reach
// the handler.
//
//   pc::ResidentStub stub(pc, 32);
//   pc::FarPtr entry = stub.install(16, "K7S", [&](pc::Regs& r) { ... });
//   pc::FarPtr old = stub.hook(0x14, entry);   // old: for chaining with call_far
//
// The stub's memory stays allocated (and its handlers installed) until the
// object goes; then the old vectors are put back.
#pragma once

#include "pc/machine/interrupts.h"
#include "pc/machine/memory.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace pc {

class Pc;

class ResidentStub {
public:
    // Allocates `bytes` bytes (whole paragraphs) of DOS memory. Throws
    // Fault when DOS has no room.
    ResidentStub(Pc& pc, std::uint16_t bytes);
    ~ResidentStub();
    ResidentStub(const ResidentStub&) = delete;
    ResidentStub& operator=(const ResidentStub&) = delete;

    FarPtr base() const { return FarPtr{segment_, 0}; }
    std::uint16_t size() const { return bytes_; }

    // Writes `signature` into the bytes just before offset `entry` of the
    // stub, an opcode byte at the entry (so that the code there does not
    // begin with an IRET), and makes `handler` the code at the entry.
    FarPtr install(std::uint16_t entry, std::string_view signature, Handler handler);

    // Points vector n at `entry` and gives the vector it held. The old
    // vector is put back when the stub goes, unless the vector has been
    // changed again since.
    FarPtr hook(std::uint8_t n, FarPtr entry);

private:
    struct Hook {
        std::uint8_t n;
        FarPtr entry, old;
    };
    Pc& pc_;
    std::uint16_t segment_ = 0;
    std::uint16_t bytes_ = 0;
    std::vector<FarPtr> entries_;
    std::vector<Hook> hooks_;
};

} // namespace pc
