// The shared screen and mouse settings of the installer's modules, set by
// the configuration check and read by the box, screen and key routines. The
// defaults are the ones in force when there is no drive configuration.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

struct ScreenSettings {
    int NormalFore = 0; // box frames, titles and box text
    int NormalBack = 7;
    int ScreenFore = 7; // the bare screen and the status line's background
    int ScreenBack = 0;
    int ShadowAttr = 0; // attribute of shadow cells; 0 selects the see-through shadow
    std::string VideoType = "MONO"; // "MONO", "CGA", "TVIEW" or "DESQ"
    std::uint16_t VideoSegment = 0xB000;
    std::uint16_t VideoOffset = 0;
    int NoSnowCheck = 1;  // 1: video memory at full speed; 0: wait for the retrace on a CGA
    int ExplodeBoxes = 1; // non-zero: boxes open with the growing animation
    int MouseButtons = 0; // 0 without a mouse
    int MouseSensitivity = 0;
    int MouseMode = 0;
    char ProgramDrive = 'C';
    char DataDrive = 'C';
    int ClockFlag = 0; // the dialogue's wish to show the on-screen clock
};

// A colour attribute from a foreground 0 to 31 (16 to 31 blinking) and a
// background 0 to 15.
constexpr std::uint8_t colour_attribute(int fore, int back)
{
    return static_cast<std::uint8_t>(((back & 15) << 4) | ((fore & 16) << 3) | (fore & 15));
}

} // namespace installer
