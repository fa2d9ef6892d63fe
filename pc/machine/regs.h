// The register set that interrupt services take and give back. Services
// that the installer's modules reach "by register" (the resident driver on
// 14h, the mouse on 33h, the multitasker probes, the video BIOS, DOS) all
// read their inputs from a Regs and leave their results in it, exactly as
// the real services do in the CPU registers.
#pragma once

#include <cstdint>

namespace pc {

struct Regs {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, bp = 0;
    std::uint16_t ds = 0, es = 0;
    bool carry = false; // CF: most DOS and BIOS services report failure here
    bool zero = false;  // ZF: the keyboard peek reports "no key" here

    static constexpr std::uint8_t hi(std::uint16_t r) { return static_cast<std::uint8_t>(r >> 8); }
    static constexpr std::uint8_t lo(std::uint16_t r) { return static_cast<std::uint8_t>(r & 0xFF); }
    static constexpr std::uint16_t make(std::uint8_t h, std::uint8_t l)
    {
        return static_cast<std::uint16_t>((h << 8) | l);
    }

    std::uint8_t ah() const { return hi(ax); }
    std::uint8_t al() const { return lo(ax); }
    std::uint8_t bh() const { return hi(bx); }
    std::uint8_t bl() const { return lo(bx); }
    std::uint8_t ch() const { return hi(cx); }
    std::uint8_t cl() const { return lo(cx); }
    std::uint8_t dh() const { return hi(dx); }
    std::uint8_t dl() const { return lo(dx); }
    void set_ah(std::uint8_t v) { ax = make(v, al()); }
    void set_al(std::uint8_t v) { ax = make(ah(), v); }
    void set_bh(std::uint8_t v) { bx = make(v, bl()); }
    void set_bl(std::uint8_t v) { bx = make(bh(), v); }
    void set_ch(std::uint8_t v) { cx = make(v, cl()); }
    void set_cl(std::uint8_t v) { cx = make(ch(), v); }
    void set_dh(std::uint8_t v) { dx = make(v, dl()); }
    void set_dl(std::uint8_t v) { dx = make(dh(), v); }
};

} // namespace pc
