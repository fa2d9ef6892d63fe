// The values that the driver's functions F5h to FEh keep before a program
// has stored any: what a read-back (AL = 1) gives from a driver that has
// just started, and what the PC answers for a driver that has gone away.
// They are the settings the installer itself starts from, so that screens
// drawn from them are readable: light grey on black for the screen (F5h),
// black on light grey for boxes (F6h), shadow attribute 0 (F7h), and the
// colour screen buffer B800h:0000h with no multitasker and no waits for the
// retrace (FCh to FEh). The other functions of the range keep 0.
#pragma once

#include <cstdint>

namespace driver {

inline constexpr std::uint8_t kFirstKept = 0xF5;
inline constexpr std::uint8_t kLastKept = 0xFE;

// Whether `function` is one of those that keep a value.
constexpr bool is_kept_function(std::uint8_t function)
{
    return function >= kFirstKept && function <= kLastKept;
}

// Whether a call of `function` with `sub` in AL reads a kept value back.
constexpr bool is_read_back(std::uint8_t function, std::uint8_t sub)
{
    return is_kept_function(function) && sub == 1;
}

constexpr std::uint16_t default_kept_value(std::uint8_t function)
{
    switch (function) {
    case 0xF5: return 0x0007; // background 0, foreground 7
    case 0xF6: return 0x0700; // background 7, foreground 0
    case 0xFC: return 0xB800;
    default: return 0x0000;
    }
}

} // namespace driver
