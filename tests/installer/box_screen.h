// The test screen for boxes: a blank screen whose boxes open at once, the
// corners of a box as one value, and the frame found on the screen.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "installer/screen/boxes.h"
#include "screen_fixture.h"

namespace test_screen {

// Attribute letters: bare screen, normal colours, see-through shadow,
// drawn shadow, highlighted text.
inline const std::map<std::uint8_t, char> kLegend {
    {0x07, '.'}, {0x70, 'N'}, {0x08, 's'}, {0x4E, 'S'}, {0xF0, 'H'}};

struct Corners {
    int top = 0, left = 0, bottom = 0, right = 0;
    friend bool operator==(const Corners&, const Corners&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Corners& c)
    {
        return os << "(" << c.top << "," << c.left << ")-(" << c.bottom << "," << c.right << ")";
    }
};

inline std::string repeat(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct Boxes : Screen {
    Boxes()
    {
        services.screen().ExplodeBoxes = 0;
        clear();
    }

    int open(Corners c, std::string_view title = "") { return installer::OpenBox(c.top, c.left, c.bottom, c.right, title); }
    // The corners as OpenBox left them.
    Corners open_at(Corners c, std::string_view title = "")
    {
        installer::OpenBox(c.top, c.left, c.bottom, c.right, title);
        return c;
    }

    // The inside of the frame on the screen: within its top-left and
    // bottom-right corners; all zero when there is none.
    Corners frame_on_screen()
    {
        Corners found;
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                if (char_at(r, c) == 201 && found.top == 0) {
                    found.top = r + 1;
                    found.left = c + 1;
                }
                if (char_at(r, c) == 188) {
                    found.bottom = r - 1;
                    found.right = c - 1;
                }
            }
        return found;
    }

    // The attribute picture of a blank screen with only the frame of a box
    // around `inside`, in the normal colours.
    std::vector<std::string> attributes_without_box(Corners inside)
    {
        std::vector<std::string> rows(25, std::string(80, '.'));
        for (int r = inside.top - 1; r <= inside.bottom + 1; ++r)
            for (int c = inside.left - 1; c <= inside.right + 1; ++c)
                rows[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)] = 'N';
        return rows;
    }
};

} // namespace test_screen
