// Text inside boxes: rows split at CR, wrapping at the inside's right edge,
// scrolling below its last row, the text cursor and the next-line row, the
// highlight, and clearing and scrolling the inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/screen/boxes.h"
#include "program_fixture.h"

namespace {

using installer::BoxPrint;
using installer::GetBoxInfo;
using installer::kNextLine;
using test_installer::Boxes;
const auto& kLegend = test_installer::ProgramFixture::kBoxLegend;
using Rows = std::vector<std::string>;

// A box with its inside at rows 5 to 8 and columns 10 to 19, with a shadow.
struct TextBox : Boxes {
    int handle = open({5, 10, 8, 19});
    Rows inside() { return text(5, 8, 10, 19); }
};

TEST(BoxPrint, SplitsAtCrAndWrapsAtTheInsidesRightEdge)
{
    TextBox s;
    BoxPrint(0, 0, s.handle, "Hello\rA long line of text", 0);
    EXPECT_EQ(s.inside(), (Rows {
        "Hello     ",
        "A long lin",
        "e of text ",
        "          ",
    }));
    EXPECT_EQ(s.text(6, 6, 9, 22)[0], "║A long lin║  ");  // the frame and the shadow stay
    EXPECT_EQ(GetBoxInfo(s.handle).cursor_row, 3);
    EXPECT_EQ(GetBoxInfo(s.handle).cursor_col, 0);

    BoxPrint(1, 4, s.handle, "abcdefgh", 0);   // a wrapped piece goes on at the first column
    EXPECT_EQ(s.text(6, 7, 10, 19), (Rows {"A loabcdef", "ghof text "}));
}

TEST(BoxPrint, TheNextLineGoesOnBelowTheTextAndScrollsTheInside)
{
    TextBox s;
    BoxPrint(0, 0, s.handle, "one\rtwo\rthree", 0);
    BoxPrint(kNextLine, 7, s.handle, "four", 0);  // the column is not used
    EXPECT_EQ(s.inside(), (Rows {"one       ", "two       ", "three     ", "four      "}));
    BoxPrint(kNextLine, 0, s.handle, "five\rsix", 0);
    EXPECT_EQ(s.inside(), (Rows {"three     ", "four      ", "five      ", "six       "}));
    EXPECT_EQ(s.text(4, 9, 9, 20), (Rows {
        "╔══════════╗",
        "║three     ║",
        "║four      ║",
        "║five      ║",
        "║six       ║",
        "╚══════════╝",
    }));
    // Cut to the inside's width, not wrapped.
    BoxPrint(kNextLine, 0, s.handle, "0123456789ABC", 0);
    EXPECT_EQ(s.inside(), (Rows {"four      ", "five      ", "six       ", "0123456789"}));
}

TEST(BoxPrint, HighlightBrightensTheBackground)
{
    TextBox s;
    BoxPrint(2, 1, s.handle, "hi", 1);
    BoxPrint(2, 4, s.handle, "lo", 0);
    EXPECT_EQ(s.attributes(7, 7, 10, 19, kLegend), (Rows {"NHHNNNNNNN"}));
}

// Without a shadow the inside reaches the frame; with the right column 78
// no shadow is drawn either, and the text still stops at the frame.
TEST(BoxPrint, WrapsAtTheFrameOfABoxWithoutAShadow)
{
    for (int right : {79, 78}) {
        SCOPED_TRACE(right);
        Boxes s;
        const int handle = s.open({5, right - 3, 6, right});
        BoxPrint(0, 0, handle, "abcdefg", 0);
        EXPECT_EQ(s.text(4, 7, right - 4, right + 1), (Rows {"╔════╗", "║abcd║", "║efg ║", "╚════╝"}));
    }
}

TEST(BoxPrint, AHandleWithoutABoxWritesNothingAndKeepsNoSlot)
{
    Boxes s;
    const std::string screen = s.memory();
    BoxPrint(0, 0, 3, "text", 0);
    BoxPrint(installer::kReleaseStorage, 0, 3, "text", 0);
    EXPECT_EQ(s.memory(), screen);
    for (int slot = 1; slot <= 16; ++slot)
        EXPECT_FALSE(s.program.blocks().in_use(slot)) << slot;
    EXPECT_EQ(GetBoxInfo(3).r1, 0);
}

TEST(ClearBox, BlanksTheInsideAndPutsTheCursorHome)
{
    TextBox s;
    BoxPrint(0, 0, s.handle, "one\rtwo", 1);
    installer::ClearBox(s.handle);
    EXPECT_EQ(s.inside(), Rows(4, std::string(10, ' ')));
    EXPECT_EQ(s.attributes(5, 8, 10, 19, kLegend), Rows(4, std::string(10, 'N')));
    EXPECT_EQ(GetBoxInfo(s.handle).cursor_row, 0);
    BoxPrint(kNextLine, 0, s.handle, "top", 0);
    EXPECT_EQ(s.inside()[0], "top       ");
}

TEST(ScrollBox, MovesTheInsideUpOrClearsAOneRowInside)
{
    TextBox s;
    BoxPrint(0, 0, s.handle, "1\r2\r3\r4", 0);
    installer::ScrollBox(s.handle, 2, 1);
    EXPECT_EQ(s.inside(), (Rows {"3         ", "4         ", "          ", "          "}));

    const int line = s.open({12, 10, 12, 19});
    BoxPrint(0, 0, line, "a\rb", 0); // the second row scrolls the one-row inside: cleared, then written
    EXPECT_EQ(s.text(12, 12, 10, 19)[0], "b         ");
    installer::ScrollBox(line, 1, 1);
    EXPECT_EQ(s.text(12, 12, 10, 19)[0], std::string(10, ' '));
}

} // namespace
