// Emulated conventional memory of the virtual PC: 1 MiB addressed as
// segment:offset, with the fixed places that programs read and write
// directly (interrupt vector table, BIOS data area, DOS data bytes, text
// video buffers). Addresses wrap at 1 MiB as on an 8086.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace pc {

// A real-mode address. Two pointers are equal when they name the same
// linear address, whatever their segment and offset.
struct FarPtr {
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;

    constexpr std::uint32_t linear() const
    {
        return ((std::uint32_t{segment} << 4) + offset) & 0xFFFFFu;
    }
    constexpr FarPtr plus(std::uint16_t bytes) const
    {
        return FarPtr{segment, static_cast<std::uint16_t>(offset + bytes)};
    }
    constexpr bool is_null() const { return segment == 0 && offset == 0; }
    friend constexpr bool operator==(FarPtr a, FarPtr b) { return a.linear() == b.linear(); }
};

std::string to_string(FarPtr p); // "SSSS:OOOO" in hexadecimal

// Fixed segments and the offsets of the BIOS data area (segment 0040h)
// that programs and the BIOS services share.
namespace bda {
inline constexpr std::uint16_t kSegment = 0x0040;
inline constexpr std::uint16_t kEquipment = 0x10;     // word
inline constexpr std::uint16_t kMemoryKib = 0x13;    // word
inline constexpr std::uint16_t kKeyFlags = 0x17;     // byte: shift and lock states
inline constexpr std::uint16_t kKeyFlags2 = 0x18;    // byte: keys held down
inline constexpr std::uint16_t kKeyHead = 0x1A;      // word: offset of the next key to read
inline constexpr std::uint16_t kKeyTail = 0x1C;      // word: offset of the next free slot
inline constexpr std::uint16_t kKeyBuffer = 0x1E;    // 16 words
inline constexpr std::uint16_t kVideoMode = 0x49;    // byte
inline constexpr std::uint16_t kVideoColumns = 0x4A; // word
inline constexpr std::uint16_t kVideoPageSize = 0x4C;
inline constexpr std::uint16_t kVideoPageStart = 0x4E;
inline constexpr std::uint16_t kCursorPos = 0x50;    // 8 words, low byte column, high byte row
inline constexpr std::uint16_t kCursorEnd = 0x60;    // byte: last scan line of the cursor
inline constexpr std::uint16_t kCursorStart = 0x61;  // byte: first scan line; bit 5 hides the cursor
inline constexpr std::uint16_t kVideoPage = 0x62;
inline constexpr std::uint16_t kCrtcPort = 0x63;     // word
inline constexpr std::uint16_t kTicks = 0x6C;         // dword
inline constexpr std::uint16_t kMidnight = 0x70;      // byte
inline constexpr std::uint16_t kKeyBufferStart = 0x80; // word
inline constexpr std::uint16_t kKeyBufferEnd = 0x82;   // word
inline constexpr std::uint16_t kVideoRows = 0x84;       // byte: rows minus one
} // namespace bda

inline constexpr std::uint16_t kColourVideoSegment = 0xB800;
inline constexpr std::uint16_t kMonoVideoSegment = 0xB000;
inline constexpr std::uint32_t kDosDataLinear = 0x0501; // the DOS data bytes programs copy
inline constexpr std::size_t kDosDataSize = 33;

class Memory {
public:
    static constexpr std::size_t kSize = std::size_t{1} << 20;

    Memory();

    std::uint8_t byte(FarPtr p) const { return bytes_[p.linear()]; }
    void set_byte(FarPtr p, std::uint8_t v) { bytes_[p.linear()] = v; }
    std::uint16_t word(FarPtr p) const;
    void set_word(FarPtr p, std::uint16_t v);
    std::uint32_t dword(FarPtr p) const;
    void set_dword(FarPtr p, std::uint32_t v);
    FarPtr far_ptr(FarPtr p) const; // offset word then segment word, as vectors are stored
    void set_far_ptr(FarPtr p, FarPtr v);

    // Block moves; each byte's address wraps at 1 MiB on its own.
    void read(FarPtr p, std::span<std::uint8_t> out) const;
    void write(FarPtr p, std::span<const std::uint8_t> in);
    void write(FarPtr p, std::string_view text);
    void fill(FarPtr p, std::size_t count, std::uint8_t v);
    std::string read_string(FarPtr p, std::size_t count) const;
    // A NUL-terminated string of at most `limit` bytes (DOS names are
    // short; a missing terminator must not run through all of memory).
    std::string read_asciiz(FarPtr p, std::size_t limit = 128) const;
    void write_asciiz(FarPtr p, std::string_view text);

    // BIOS data area shortcuts.
    std::uint8_t bda_byte(std::uint16_t off) const { return byte({bda::kSegment, off}); }
    void set_bda_byte(std::uint16_t off, std::uint8_t v) { set_byte({bda::kSegment, off}, v); }
    std::uint16_t bda_word(std::uint16_t off) const { return word({bda::kSegment, off}); }
    void set_bda_word(std::uint16_t off, std::uint16_t v) { set_word({bda::kSegment, off}, v); }

    // Direct view for the front ends and tests; index is a linear address.
    const std::uint8_t* data() const { return bytes_.data(); }

private:
    std::array<std::uint8_t, kSize> bytes_;
};

} // namespace pc
