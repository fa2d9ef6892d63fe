// CheckConfig: the start-up check that prepares the machine and the shared
// settings before the first screen is drawn. It ends the program when the
// resident driver is missing; otherwise it reads the drive configuration,
// sets the colours, tells the driver the drives, colours and screen
// buffer, prepares the mouse, decides the display type (monochrome, colour,
// or under a multitasker with its shadow buffer) and fills the shared
// screen settings and the common data block.
#pragma once

namespace installer {

// Mode 0 runs the check; other modes do nothing.
void CheckConfig(int mode);

} // namespace installer
