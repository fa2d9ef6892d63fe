// Fuzz target: the line monitor's files and its line. The input holds the
// table file K7LINE.TBL, then after a separator line the watch file
// K7WATCH.TXT in the root of the program drive, then the characters that
// arrive on the line (see fuzz_support.h). The monitor is started as Alt-M
// starts it, takes every character, and switches itself off when the line
// goes away; the marker file is all it leaves on the data drive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_pc.h"
#include "fuzz_support.h"
#include "installer/shared/common_fields.h"
#include "installer/program/program.h"
#include "installer/config/check_config.h"
#include "installer/driver_link/driver_calls.h"
#include "installer/line_monitor/line_monitor.h"
#include "pc/machine/errors.h"
#include "pc/machine/machine.h"
#include "pc/machine/regs.h"

using fuzz_support::check;

namespace {

// A line that sends `text` and then goes away when told.
struct Line {
    std::string text;
    std::size_t sent = 0;
    bool gone = false;

    bool answer(pc::Regs& r)
    {
        if (r.ax == installer::kAskPort) {
            r.ax = gone ? installer::kNoLine : 0;
            return true;
        }
        const std::uint16_t function = r.ax & 0xFF00;
        if (function == installer::kPortStatus) {
            r.ax = gone ? installer::kNoLine : sent < text.size() ? 0x6100 : 0x6000;
            return true;
        }
        if (function == installer::kReceive) {
            r.ax = sent < text.size() ? static_cast<std::uint8_t>(text[sent++]) : 0x8000;
            return true;
        }
        return false;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> parts = fuzz_support::split_parts(data, size);
    parts.resize(std::max<std::size_t>(parts.size(), 3));
    fuzz_pc::Machine m(fuzz_pc::Layout{});
    fuzz_support::write_file(m.c() / "K7SVCMSG.ENC", fuzz_pc::message_file());
    fuzz_support::write_file(m.c() / "K7LINE.TBL", parts[0]);
    fuzz_support::write_file(m.c() / "K7WATCH.TXT", parts[1]);
    Line line{parts[2]};
    m.set_driver_line([&line](pc::Regs& r) { return line.answer(r); });
    fuzz_pc::AnsweringUser user({});
    m.pc().set_front_end(&user);
    m.start_installer();
    try {
        installer::CheckConfig(0);
        installer::LineMonitor(installer::kLineMonitorAsk);
        // A table that cannot be read is reported, and the monitor stays
        // off until the next Alt-M.
        const bool on = installer::common_data().number(installer::field::kLineMonitor) != 0;
        for (std::size_t turns = 0; on && turns < 2 * line.text.size() + 4; ++turns)
            installer::LineMonitor(installer::kLineMonitorTurn);
        line.gone = true;
        installer::LineMonitor(installer::kLineMonitorTurn);
        check(installer::common_data().number(installer::field::kLineMonitor) == 0,
              "the monitor stayed on after its line went away");
    } catch (const pc::ProgramExit&) {
        check(false, "the line monitor ended the program");
    }
    installer::LineMonitor(installer::kLineMonitorReset);
    m.pc().set_front_end(nullptr);
    m.check_contained();
    return 0;
}
