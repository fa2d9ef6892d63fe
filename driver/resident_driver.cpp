// Installing the driver's stub into the virtual PC and passing each
// interrupt 14h call to the driver.
#include "resident_driver.h"

#include "kept_values.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"
#include "pc/dos/resident.h"
#include "pc/machine/settings.h"
#include "pc/bios/video.h"

#include <cstdio>
#include <utility>

namespace driver {

namespace {

// The stub: the signature in bytes 13 to 15 and the handler's entry at 16,
// so the signature lies at the entry's segment minus 1, offset plus 13.
constexpr std::uint16_t kStubBytes = 32;
constexpr std::uint16_t kEntry = 16;

} // namespace

ResidentDriver::ResidentDriver(pc::Pc& pc, std::string socket_path, std::chrono::milliseconds wait)
    : pc_(pc), client_(std::move(socket_path), wait)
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
    const Registers in {regs.ax, regs.bx, regs.cx, regs.dx};
    Registers out;
    if (auto answer = client_.try_call(in)) {
        // Something noted means the driver had gone.
        if (!noted_.empty())
            pc_.transcript().line("driver answers again");
        noted_.clear();
        out = *answer;
    } else {
        out = without_driver_here(in);
        note_gone(in, out);
    }
    regs.ax = out.ax;
    regs.bx = out.bx;
    regs.cx = out.cx;
    regs.dx = out.dx;
}

Registers ResidentDriver::without_driver_here(const Registers& in) const
{
    Registers out = without_driver(in);
    if (!is_read_back(in.ah(), in.al()))
        return out;
    // The video read-backs as the installer would have set them on this
    // display with its default settings.
    const bool multitasker = pc_.config().multitasker != pc::MultitaskerKind::none;
    const pc::FarPtr shadow = pc_.video().shadow_buffer();
    const bool shadowed = multitasker && shadow.segment != 0;
    switch (in.ah()) {
    case 0xFC: out.ax = shadowed ? shadow.segment : pc_.video().segment(); break;
    case 0xFD: out.ax = shadowed ? shadow.offset : 0; break;
    case 0xFE: out.ax = multitasker ? 1 : 0; break;
    default: break;
    }
    return out;
}

void ResidentDriver::note_gone(const Registers& in, const Registers& out)
{
    const std::uint8_t function = in.ah();
    const bool line = function == 0x0E || function == 0x03 || function == 0x02;
    const bool read_back = is_read_back(function, in.al());
    // One note per kind of call: a line function whatever AL holds, any
    // other function with its AL.
    const std::uint16_t kind = line ? static_cast<std::uint16_t>(function << 8) : in.ax;
    if (!noted_.insert(kind).second)
        return;
    char text[96];
    if (line)
        std::snprintf(text, sizeof text, "driver gone: function %02Xh answers %04Xh, no line", function, out.ax);
    else if (read_back)
        std::snprintf(text, sizeof text, "driver gone: %04Xh answers %04Xh, the default", in.ax, out.ax);
    else
        std::snprintf(text, sizeof text, "driver gone: %04Xh not carried out, answers %04Xh", in.ax, out.ax);
    pc_.transcript().line(text);
}

} // namespace driver
