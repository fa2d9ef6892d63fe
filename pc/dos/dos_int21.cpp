// The register interface of interrupt 21h: dispatches on AH to the handler
// that one of the areas' tables gives for it. Handlers read their inputs
// from the registers and emulated memory, call the typed DOS services and
// leave results and errors (carry set, AX = the error code) where DOS does.
#include "pc/dos/dos.h"

#include "pc/machine/regs.h"

#include <array>

namespace pc {

namespace {

using Handler = void (*)(Dos&, Regs&);

// Every area's functions, by function number.
std::array<Handler, 256> all_calls(std::initializer_list<std::span<const Dos::Int21Call>> areas)
{
    std::array<Handler, 256> out{};
    for (const auto& area : areas) {
        for (const auto& call : area)
            out[call.function] = call.handler;
    }
    return out;
}

} // namespace

void Dos::int21(Regs& r)
{
    static const std::array<Handler, 256> kCalls =
        all_calls({file_calls(), dir_calls(), drive_calls(), system_calls(), console_calls()});
    if (Handler h = kCalls[r.ah()]) {
        h(*this, r);
        return;
    }
    // DOS answers a function it does not know with AL = 0.
    r.set_al(0);
    r.carry = true;
}

} // namespace pc
