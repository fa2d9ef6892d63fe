// The main module's start-up: the screen cleared, the block store ready,
// the configuration checked, the on-screen clock set up and switched off
// again, the resident driver's screen blanker off, the state and its fixed
// texts, the source drive from the program's own path, the installation
// list and its colour line, the colours set and told to the driver, and
// the title box. Then the questions, and the installation run.
#pragma once

#include <string>

namespace installer {

// Runs the start-up, the questions and the installation run over the
// current program; ends it.
[[noreturn]] void StartUp();

// The start-up up to the title box, without the questions: what StartUp
// does before it asks anything. Leaves through the exit path when the
// installation list or its colour line is missing.
void PrepareInstallation();

// The program's own path as DOS 3 and later put it after the environment
// strings; empty when it is not there.
std::string ProgramPath();

} // namespace installer
