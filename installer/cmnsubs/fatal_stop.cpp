// The alarm and the fatal ends of the program.
#include "installer/cmnsubs/fatal_stop.h"

#include <chrono>
#include <string>

#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace installer {

namespace {

// Ends the program by alarm or by console text; both ways switch the clock off before they
// terminate. wait_ticks paces the alarm's tones and pauses.
constexpr std::uint16_t kAlarmDivisor = 1331;
constexpr std::uint32_t kAlarmTicks = 2;
constexpr int kAlarmBeeps = 3;

void clock_off(const ToolboxHooks& toolbox)
{
    // Calling an empty std::function throws, so an unset hook is tested first.
    if (toolbox.clock_off)
        toolbox.clock_off();
}

} // namespace

void wait_ticks(pc::Pc& pc, std::uint32_t ticks)
{
    const auto deadline =
        std::chrono::steady_clock::now() + pc.clock().real_duration_of_ticks(ticks) + std::chrono::seconds(1);
    // The start is kept instead of an end tick because the count wraps: from ticks_per_day - 1 to
    // 1, the remainder below gives 2.
    const std::uint32_t start = pc.clock().ticks();
    while (true) {
        pc.poll();
        // The tick count starts again at midnight.
        const std::uint32_t passed = (pc.clock().ticks() + pc::ticks_per_day - start) % pc::ticks_per_day;
        if (passed >= ticks || std::chrono::steady_clock::now() >= deadline)
            return;
    }
}

void StopWithoutMessages(pc::Pc& pc, const ToolboxHooks& toolbox)
{
    for (int beep = 0; beep < kAlarmBeeps; ++beep) {
        if (toolbox.tone_on)
            toolbox.tone_on(kAlarmDivisor);
        wait_ticks(pc, kAlarmTicks);
        if (toolbox.tone_off)
            toolbox.tone_off();
        // This pause keeps the beeps apart; three beeps of two ticks on and two off take twelve
        // ticks.
        wait_ticks(pc, kAlarmTicks);
    }
    clock_off(toolbox);
    pc.dos().remove("restart.flg");
    pc.dos().terminate(kFatalExitCode);
}

void StopWithText(pc::Pc& pc, const ToolboxHooks& toolbox, std::string_view text)
{
    pc.console_write(std::string(text) + "\r\n");
    clock_off(toolbox);
    pc.dos().terminate(kFatalExitCode);
}

} // namespace installer
