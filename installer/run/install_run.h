// The installation run that follows the questions, and the one way the
// program ends from the main module: the exit path.
#pragma once

namespace installer {

// Creates the directories, unpacks the diskettes' archives, writes the
// configuration files, moves the data part to the data drive and leaves
// through the exit path. Never returns.
[[noreturn]] void RunInstallation();

// Ends the program: with disk 1 back in the source drive, takes away what
// an abandoned run made and ends with exit code 1, or after a finished run
// leaves the start command in the keyboard buffer and ends.
[[noreturn]] void ExitPath();

} // namespace installer
