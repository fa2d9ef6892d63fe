// The main module's start-up: the screen cleared, the block store ready,
// the configuration checked, the on-screen clock set up and the resident
// driver's screen blanker off, then the frame of the screen drawn. Until
// the dialogue follows, the frame stays up until Esc ends the program.
#pragma once

namespace installer {

// Runs the start-up over the current services; ends the program.
[[noreturn]] void StartUp();

} // namespace installer
