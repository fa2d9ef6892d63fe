// The ends of the program that the common subroutines reach on their own:
// no message file (three beeps, the clock off, the restart flag removed),
// and a fatal message when no error box can show it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace pc {
class Pc;
}

namespace installer {

// Toolbox services that the later parts of the program provide (the
// speaker and the on-screen clock); an unset one does nothing.
struct ToolboxHooks {
    std::function<void(std::uint16_t divisor)> tone_on;   // speaker on at a timer divisor
    std::function<void()> tone_off;
    std::function<void()> clock_off;
};

// The exit code of a program ended by a fatal condition.
inline constexpr int kFatalExitCode = 1;

// Waits until `ticks` clock ticks have passed, polling the virtual PC. The
// wait also ends once the host time that those ticks take (and a second
// more) has gone by, so it cannot hang on a clock that stands still.
void wait_ticks(pc::Pc& pc, std::uint32_t ticks);

// No message file: sounds three beeps (timer divisor 1331, about 896 Hz,
// two ticks on and two off), switches the on-screen clock off, deletes
// "restart.flg" in the current directory (any error ignored) and ends the
// program.
[[noreturn]] void StopWithoutMessages(pc::Pc& pc, const ToolboxHooks& toolbox);

// Shows `text` on the console, switches the clock off and ends the
// program: the end of a fatal error while no error box exists.
[[noreturn]] void StopWithText(pc::Pc& pc, const ToolboxHooks& toolbox, std::string_view text);

} // namespace installer
