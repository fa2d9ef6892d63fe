// The ends of the program that the common subroutines reach on their own:
// no message file (three beeps first), and a fatal message shown on the
// console while no error box can show it. Both end through ExitProgram's
// path.
#pragma once

#include <string_view>

namespace installer {

// The exit code of a program ended by a fatal condition.
inline constexpr int kFatalExitCode = 1;

// No message file: sounds three beeps (timer divisor 1331, about 896 Hz,
// two ticks on and two off), switches the on-screen clock off, deletes
// "restart.flg" in the current directory (any error ignored) and ends the
// program.
[[noreturn]] void StopWithoutMessages();

// Shows `text` on the console and ends the program through ExitProgram.
[[noreturn]] void StopWithText(std::string_view text);

} // namespace installer
