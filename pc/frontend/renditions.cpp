// PC attributes as terminal renditions: the monochrome display's rules,
// and colours by their brightness.
#include "pc/frontend/renditions.h"

namespace pc {

namespace {

// The brightness step of each PC colour, 0 (darkest) to 3 (brightest).
constexpr int kStep[16] = {0, 0, 1, 1, 0, 1, 1, 2, 1, 1, 2, 3, 2, 2, 3, 3};

// The mask 0x77 leaves out the intensity and blink bits, so 0x08 and 0x80 are blank as well. 0x78
// gives reverse with bold, while 0x71 is merely underlined.
unsigned mode7_renditions(std::uint8_t a)
{
    unsigned r = 0;
    if ((a & 0x77) == 0)
        return rendition::kBlank;
    if ((a & 0x77) == 0x70)
        r |= rendition::kReverse;
    else if ((a & 0x07) == 0x01)
        r |= rendition::kUnderline;
    if (a & 0x08)
        r |= rendition::kBold;
    return r;
}

unsigned colour_renditions(std::uint8_t a)
{
    const int fg = a & 15, bg = (a >> 4) & 15;
    const int fore = kStep[fg], back = kStep[bg];
    // Equal colours hide the character but keep the cell's shade: 0x77 is blank with reverse, 0x11
    // is blank alone.
    if (fg == bg)
        return rendition::kBlank | (back >= 1 ? rendition::kReverse : 0);
    if (back > fore)
        return rendition::kReverse | (back >= 2 ? rendition::kBold : 0);
    if (fore == 3)
        return rendition::kBold;
    if (fore <= 1)
        return rendition::kDim;
    return 0;
}

} // namespace

unsigned attribute_renditions(std::uint8_t attribute, bool mode7, const RenditionSet& has)
{
    unsigned r = mode7 ? mode7_renditions(attribute) : colour_renditions(attribute);
    if ((r & rendition::kBold) && !has.bold)
        r = (r & ~rendition::kBold) | rendition::kUnderline;
    if ((r & rendition::kReverse) && !has.reverse)
        r = (r & ~rendition::kReverse) | rendition::kUnderline;
    if (!has.dim)
        r &= ~rendition::kDim;
    // This has to follow the substitutions above, so that an underline standing in for bold or
    // reverse is dropped too when the terminal cannot underline.
    if (!has.underline)
        r &= ~rendition::kUnderline;
    return r;
}

} // namespace pc
