// Interrupt 14h calls of the resident driver through the virtual PC.
#include "installer/driver_link/driver_calls.h"

#include <string>

#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

namespace installer {

namespace {

constexpr std::uint8_t kDriverInterrupt = 0x14;
constexpr std::uint16_t kTicksPerMinute = 1092;

} // namespace

bool DriverLoaded(pc::Pc& pc)
{
    pc::Regs vector;
    vector.ax = 0x3500 | kDriverInterrupt;
    pc.intr(0x21, vector);
    // The handler's segment minus 1 and offset plus 13: the entry minus 3.
    const pc::FarPtr signature {static_cast<std::uint16_t>(vector.es - 1), static_cast<std::uint16_t>(vector.bx + 13)};
    const std::string bytes = pc.memory().read_string(signature, 3);
    return bytes == "K7S" || bytes == "ZUV";
}

void DriverSet(pc::Pc& pc, DriverFunction function, std::uint16_t value, std::uint8_t al)
{
    driver_call(pc, static_cast<std::uint16_t>(static_cast<std::uint16_t>(function) | al), value);
}

void SetBlanker(pc::Pc& pc, int minutes)
{
    pc::Regs r;
    r.ax = static_cast<std::uint16_t>(DriverFunction::blanker);
    r.cx = static_cast<std::uint16_t>(minutes * kTicksPerMinute);
    pc.intr(kDriverInterrupt, r);
}

std::uint16_t driver_call(pc::Pc& pc, std::uint16_t ax, std::uint16_t dx)
{
    pc::Regs r;
    r.ax = ax;
    r.dx = dx;
    pc.intr(kDriverInterrupt, r);
    return r.ax;
}

} // namespace installer
