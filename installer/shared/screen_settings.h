// The shared screen and mouse settings of the installer's modules, set by
// the configuration check and read by the box, screen and key routines. The
// defaults are the ones in force when there is no drive configuration.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace installer {

// The kinds of display the configuration check tells apart: a monochrome
// or a colour adapter, or a multitasker's window (TVIEW, DESQ).
enum class VideoKind { mono, cga, tview, desq };

// The kind that a text of the message file names ("MONO", "CGA", "TVIEW"
// or "DESQ"); nothing for any other text.
inline std::optional<VideoKind> video_kind_named(std::string_view text)
{
    constexpr std::array<std::pair<std::string_view, VideoKind>, 4> kNames {
        {{"MONO", VideoKind::mono}, {"CGA", VideoKind::cga}, {"TVIEW", VideoKind::tview}, {"DESQ", VideoKind::desq}}};
    for (const auto& [name, kind] : kNames)
        if (name == text)
            return kind;
    return std::nullopt;
}

struct ScreenSettings {
    int NormalFore = 0; // box frames, titles and box text
    int NormalBack = 7;
    int ScreenFore = 7; // the bare screen and the status line's background
    int ScreenBack = 0;
    int ShadowAttr = 0; // attribute of shadow cells; 0 selects the see-through shadow
    VideoKind VideoType = VideoKind::mono;
    std::uint16_t VideoSegment = 0xB000;
    std::uint16_t VideoOffset = 0;
    int NoSnowCheck = 1;  // 1: video memory at full speed; 0: wait for the retrace on a CGA
    int ExplodeBoxes = 1; // non-zero: boxes open with the growing animation
    int MouseButtons = 0; // 0 without a mouse
    int MouseSensitivity = 0;
    int MouseMode = 0;
    char ProgramDrive = 'C';
    char DataDrive = 'C';
    bool ClockFlag = false; // the dialogue's wish to show the on-screen clock
};

// A colour attribute from a foreground 0 to 31 (16 to 31 blinking) and a
// background 0 to 15.
constexpr std::uint8_t colour_attribute(int fore, int back)
{
    return static_cast<std::uint8_t>(((back & 15) << 4) | ((fore & 16) << 3) | (fore & 15));
}

} // namespace installer
