// Byte, word and block access to the emulated 1 MiB, little-endian as on
// the PC.
#include "pc/machine/memory.h"

#include <cstdio>

namespace pc {

// Formats addresses and moves data in and out of one flat array of 1 MiB. Words, dwords and far
// pointers are put together from single bytes by way of FarPtr::plus, so they wrap inside their 64
// KiB segment. The block moves take the linear address once and step through the array, wrapping
// at 1 MiB instead. Both ways mask the index to 20 bits, so no address lands outside the array.
std::string to_string(FarPtr p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned{p.segment}, unsigned{p.offset});
    return text;
}

Memory::Memory() { bytes_.fill(0); }

std::uint16_t Memory::word(FarPtr p) const
{
    // At offset FFFFh the high byte comes from offset 0 of the same segment. The bytes 34h 12h
    // read as 1234h.
    return static_cast<std::uint16_t>(byte(p) | (byte(p.plus(1)) << 8));
}

void Memory::set_word(FarPtr p, std::uint16_t v)
{
    set_byte(p, static_cast<std::uint8_t>(v & 0xFF));
    set_byte(p.plus(1), static_cast<std::uint8_t>(v >> 8));
}

std::uint32_t Memory::dword(FarPtr p) const
{
    return std::uint32_t{word(p)} | (std::uint32_t{word(p.plus(2))} << 16);
}

void Memory::set_dword(FarPtr p, std::uint32_t v)
{
    set_word(p, static_cast<std::uint16_t>(v & 0xFFFF));
    set_word(p.plus(2), static_cast<std::uint16_t>(v >> 16));
}

// The bytes 53h FFh 00h F0h read as F000:FF53.
FarPtr Memory::far_ptr(FarPtr p) const { return FarPtr{word(p.plus(2)), word(p)}; }

void Memory::set_far_ptr(FarPtr p, FarPtr v)
{
    set_word(p, v.offset);
    set_word(p.plus(2), v.segment);
}

void Memory::read(FarPtr p, std::span<std::uint8_t> out) const
{
    std::uint32_t at = p.linear();
    for (auto& b : out) {
        b = bytes_[at];
        // Steps from FFFFFh to 0; a 64 KiB segment end is simply passed over.
        at = (at + 1) & 0xFFFFFu;
    }
}

void Memory::write(FarPtr p, std::span<const std::uint8_t> in)
{
    std::uint32_t at = p.linear();
    for (auto b : in) {
        bytes_[at] = b;
        at = (at + 1) & 0xFFFFFu;
    }
}

void Memory::write(FarPtr p, std::string_view text)
{
    std::uint32_t at = p.linear();
    for (char c : text) {
        bytes_[at] = static_cast<std::uint8_t>(c);
        at = (at + 1) & 0xFFFFFu;
    }
}

void Memory::fill(FarPtr p, std::size_t count, std::uint8_t v)
{
    std::uint32_t at = p.linear();
    for (std::size_t i = 0; i < count; ++i) {
        bytes_[at] = v;
        at = (at + 1) & 0xFFFFFu;
    }
}

std::string Memory::read_string(FarPtr p, std::size_t count) const
{
    std::string out(count, '\0');
    std::uint32_t at = p.linear();
    for (auto& c : out) {
        c = static_cast<char>(bytes_[at]);
        at = (at + 1) & 0xFFFFFu;
    }
    return out;
}

std::string Memory::read_asciiz(FarPtr p, std::size_t limit) const
{
    std::string out;
    std::uint32_t at = p.linear();
    // The limit is tested first, so a string without a terminator comes back cut to `limit` bytes.
    while (out.size() < limit && bytes_[at] != 0) {
        out.push_back(static_cast<char>(bytes_[at]));
        at = (at + 1) & 0xFFFFFu;
    }
    return out;
}

void Memory::write_asciiz(FarPtr p, std::string_view text)
{
    write(p, text);
    set_byte(p.plus(static_cast<std::uint16_t>(text.size())), 0);
}

} // namespace pc
