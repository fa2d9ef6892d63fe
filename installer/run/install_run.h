// The installation run that follows the questions, and the one way the
// program ends from the main module: the exit path.
#pragma once

#include "installer/journal/interrupted_runs.h"

namespace installer {

// Tells on the first screen what the start found of runs that were cut off:
// that they are undone (naming the folders when the drives of this start
// do not map them all), and what it left as it was since it changed after
// the cut-off.
void ShowInterruptedRuns(const InterruptedRunsReport& report);

// Creates the directories, unpacks the diskettes' archives, writes the
// configuration files, moves the data part to the data drive and leaves
// through the exit path. Never returns.
[[noreturn]] void RunInstallation();

// Ends the program: with disk 1 back in the source drive, takes away what
// an abandoned run made and ends with exit code 1, or after a finished run
// leaves the start command in the keyboard buffer and ends.
[[noreturn]] void ExitPath();

} // namespace installer
