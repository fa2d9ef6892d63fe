// Installing the driver's stub into the virtual PC and passing each
// interrupt 14h call to the driver.
#include "resident_driver.h"

#include "pc/machine.h"
#include "pc/regs.h"
#include "pc/resident.h"

#include <utility>

namespace driver {

namespace {

// The stub: the signature in bytes 13 to 15 and the handler's entry at 16,
// so the signature lies at the entry's segment minus 1, offset plus 13.
constexpr std::uint16_t kStubBytes = 32;
constexpr std::uint16_t kEntry = 16;

} // namespace

ResidentDriver::ResidentDriver(pc::Pc& pc, std::string socket_path, std::chrono::milliseconds wait)
    : client_(std::move(socket_path), wait)
{
    if (!client_.answers())
        return;
    stub_ = std::make_unique<pc::ResidentStub>(pc, kStubBytes);
    const pc::FarPtr entry = stub_->install(kEntry, kSignature, [this](pc::Regs& r) { handle(r); });
    stub_->hook(kDriverInterrupt, entry);
}

ResidentDriver::~ResidentDriver() = default;

void ResidentDriver::handle(pc::Regs& regs)
{
    const Registers out = client_.call(Registers {regs.ax, regs.bx, regs.cx, regs.dx});
    regs.ax = out.ax;
    regs.bx = out.bx;
    regs.cx = out.cx;
    regs.dx = out.dx;
}

} // namespace driver
