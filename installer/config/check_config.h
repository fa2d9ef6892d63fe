// CheckConfig: the start-up check that prepares the machine and the shared
// settings before the first screen is drawn. It ends the program when the
// resident driver is missing; otherwise it reads the drive configuration,
// sets the colours, tells the driver the drives, colours and screen
// buffer, prepares the mouse, decides the display type (monochrome, colour,
// or under a multitasker with its shadow buffer) and fills the shared
// screen settings and the common data block. The display-mode test and the
// colours told to the driver serve start-up again once it has the colours
// of the installation list.
#pragma once

#include "installer/shared/screen_settings.h"

namespace installer {

// Mode 0 runs the check; other modes do nothing.
void CheckConfig(int mode);

// Whether the BIOS reports the monochrome text mode as the video mode.
bool MonochromeDisplay();

// Tells the driver the screen, normal and shadow colours of `screen`.
void TellDriverColours(const ScreenSettings& screen);

} // namespace installer
