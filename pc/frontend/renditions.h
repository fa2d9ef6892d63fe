// The PC's screen attributes on a terminal without colours (fewer than 8,
// or NO_COLOR set) and on the monochrome display: each attribute becomes a
// set of the terminal's renditions (reverse, bold, underline, dim), chosen
// so that what a program tells apart by colour stays apart on the terminal:
// the screen, a box, the bar or selection inside the box, a shadow.
//
// The monochrome display (mode 7) keeps its own rules: foreground 0 on
// background 7 is reverse video, foreground 1 is underlined, the intensity
// bit is bold, and black on black shows nothing.
//
// Colours are taken by their brightness, in four steps (black, blue and
// red the darkest; magenta, brown, the greys' dark one, green, light blue
// and cyan; light red, light magenta, light grey and light green; light
// cyan, yellow and white the brightest). A background brighter than its
// foreground is reverse video, and a light background (light grey and up)
// adds bold, so that a light bar inside a box of a middle colour differs
// from the box; on a darker background the brightest foregrounds are bold
// and the darkest dim, as a shadow is. The blink bit counts as a bright
// background, as the colour terminal shows it.
#pragma once

#include <cstdint>

namespace pc {

namespace rendition {
inline constexpr unsigned kReverse = 1;
inline constexpr unsigned kBold = 2;
inline constexpr unsigned kUnderline = 4;
inline constexpr unsigned kDim = 8;
inline constexpr unsigned kBlank = 16; // the character is not shown
} // namespace rendition

// Which renditions the terminal has (its terminfo strings rev, bold, smul
// and dim).
struct RenditionSet {
    bool reverse = true, bold = true, underline = true, dim = true;
};

// The renditions of `attribute`: by the monochrome display's rules when
// `mode7`, else by brightness. What the terminal lacks is replaced where
// it can be: underline marks what bold or reverse would mark on a terminal
// without them; without dim, dark text stays plain.
unsigned attribute_renditions(std::uint8_t attribute, bool mode7, const RenditionSet& has);

} // namespace pc
