// The calls the installer makes of the mail service's resident driver on
// interrupt 14h, and the test whether the driver is loaded at all, each on
// the virtual PC it is given.
#pragma once

#include <cstdint>

namespace pc {
class Pc;
}

namespace installer {

// The driver's functions that take a value in DX (AX is the function).
enum class DriverFunction : std::uint16_t {
    option = 0xF100,       // plus the option digit in AL; DX = program drive
    blanker = 0xF200,      // CX = delay in ticks; see SetBlanker
    data_drive = 0xF300,
    program_drive = 0xF400,
    screen_colours = 0xF500,
    normal_colours = 0xF600,
    shadow = 0xF700,
    video_segment = 0xFC00,
    video_offset = 0xFD00,
    video_flags = 0xFE00,
};

// Reads of the values the driver keeps: the function with AL = 1.
inline constexpr std::uint16_t kReadScreenColours = 0xF501;
inline constexpr std::uint16_t kReadNormalColours = 0xF601;
inline constexpr std::uint16_t kReadShadow = 0xF701;
inline constexpr std::uint16_t kReadVideoSegment = 0xFC01;
inline constexpr std::uint16_t kReadVideoOffset = 0xFD01;
inline constexpr std::uint16_t kReadVideoFlags = 0xFE01;

// The line functions, in the manner of the BIOS serial services.
inline constexpr std::uint16_t kAskPort = 0x0E00;    // AL gives the port the driver answers to
inline constexpr std::uint16_t kPortStatus = 0x0300; // plus DX = port
inline constexpr std::uint16_t kReceive = 0x0200;    // plus DX = port
inline constexpr std::uint16_t kNoLine = 0xFFFF;     // no line, line gone, or another port

// Whether the three bytes just before the entry of the interrupt 14h
// handler read "K7S" or "ZUV", the driver's signature.
bool DriverLoaded(pc::Pc& pc);

// Tells the driver a value: AX = `function` (plus `al`), DX = `value`.
void DriverSet(pc::Pc& pc, DriverFunction function, std::uint16_t value, std::uint8_t al = 0);

// The screen blanker: off for 0 minutes, else on after that many minutes.
void SetBlanker(pc::Pc& pc, int minutes);

// One call of the driver: AX and DX in, AX out.
std::uint16_t driver_call(pc::Pc& pc, std::uint16_t ax, std::uint16_t dx = 0);

} // namespace installer
