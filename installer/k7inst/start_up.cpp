// The start-up steps of the main module, in their order.
#include "installer/k7inst/start_up.h"

#include <cstdint>

#include "installer/cmnsubs/exit_program.h"
#include "installer/cmnsubs/services.h"
#include "installer/cmnsubs/status_lines.h"
#include "installer/k7chkcfg/check_config.h"
#include "installer/k7chkcfg/driver_calls.h"
#include "pc/console.h"
#include "pc/machine.h"
#include "pc/regs.h"
#include "pc/toolbox.h"

namespace installer {

namespace {

constexpr int kFieldTimeSeparator = 18;
constexpr int kFieldMultitasker = 26;
constexpr int kField24Hour = 33;
constexpr int kFieldBlanker = 34;
constexpr int kField50 = 50;

// Messages of the screen's frame: the title in the centre of the status
// line, the help key on its left and the way back on its right.
constexpr int kTitleNumber = 637;
constexpr int kHelpLabelNumber = 50;
constexpr int kBackLabelNumber = 51;

constexpr std::uint16_t kEscKey = 0x011B;

void set_up_clock(const ScreenSettings& screen, const CommonData& common)
{
    pc::ClockSetup setup;
    setup.segment = screen.VideoSegment;
    setup.offset = screen.VideoOffset;
    setup.separator = static_cast<char>(common.number(kFieldTimeSeparator));
    setup.hour24 = common.number(kField24Hour) != 0;
    setup.seconds = true;
    setup.width = 9;
    setup.row = 1;
    setup.column = 70;
    setup.attribute = colour_attribute(screen.ScreenFore, screen.ScreenBack);
    setup.no_snow = screen.NoSnowCheck != 0;
    pc::Toolbox& box = toolbox();
    box.clock_off();
    box.clock_setup(setup);
    box.clock_on();
}

// Waits for Esc, a tick at a time; other keys are taken and passed over.
[[noreturn]] void wait_for_esc()
{
    pc::Pc& pc = current_services().pc();
    for (;;) {
        pc::Regs peek {.ax = 0x0100};
        pc.intr(0x16, peek);
        if (peek.zero) {
            pc.wait_ticks(1);
            continue;
        }
        pc::Regs read {.ax = 0x0000};
        pc.intr(0x16, read);
        if (read.ax == kEscKey)
            ExitProgram(0);
    }
}

} // namespace

void StartUp()
{
    Services& services = current_services();
    ScreenSettings& screen = services.screen();
    CommonData& common = services.common();

    services.pc().console().cls();

    CheckConfig(0);

    common.put_number(kField50, 0);
    if (common.number(kFieldMultitasker) == 0) {
        set_up_clock(screen, common);
        screen.ClockFlag = 1;
    }
    SetBlanker(0);
    common.put_number(kField24Hour, 0);
    common.put_number(kFieldBlanker, 0);
    screen.ClockFlag = 0;
    toolbox().clock_off();

    services.pc().console().cls();
    services.pc().console().show_cursor(false);
    HeaderLeft();
    HeaderRight();
    StatusLine(GetMessage(1, kTitleNumber), GetMessage(1, kHelpLabelNumber), GetMessage(1, kBackLabelNumber));
    wait_for_esc();
}

} // namespace installer
