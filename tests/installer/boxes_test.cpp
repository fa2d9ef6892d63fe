// Boxes: frame, title and shadows as the screen shows them, the corners'
// growth and clamping, the saved rectangle, nesting with an exact restore,
// closing one and all boxes, and the growing animation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/screen/boxes.h"
#include "program_fixture.h"

namespace {

using installer::CloseBox;
using installer::GetBoxInfo;
using test_installer::Boxes;
using test_installer::Corners;
const auto& kLegend = test_installer::ProgramFixture::kBoxLegend;
using test_installer::repeat;
using Rows = std::vector<std::string>;

TEST(OpenBox, DrawsTheFrameTheTitleAndTheSeeThroughShadow)
{
    Boxes s;
    // The corners name the inside, so the frame lies one cell further out, at rows 2 to 5 and
    // columns 3 to 16.
    const Corners c = s.open_at({3, 4, 4, 15}, "Title");
    EXPECT_EQ(c, (Corners {3, 4, 4, 15}));
    EXPECT_EQ(s.text(1, 7, 1, 20), (Rows {
        "                    ",
        "  ╔[Title]═════╗    ",
        "  ║            ║    ",
        "  ║            ║    ",
        "  ╚════════════╝    ",
        "                    ",
        "                    ",
    }));
    // The shadow is two columns wide and one row high. It starts one row below the frame's top and
    // two columns right of its left edge: columns 17 and 18 beside the box, and row 6 from column
    // 5 to 18 under it.
    EXPECT_EQ(s.attributes(1, 7, 1, 20, kLegend), (Rows {
        "....................",
        "..NNNNNNNNNNNNNN....",
        "..NNNNNNNNNNNNNNss..",
        "..NNNNNNNNNNNNNNss..",
        "..NNNNNNNNNNNNNNss..",
        "....ssssssssssssss..",
        "....................",
    }));
    EXPECT_TRUE(GetBoxInfo(1).shadow);
}

TEST(OpenBox, TheSeeThroughShadowLeavesTheTextUnderItAndTheDrawnOneCoversIt)
{
    Boxes s;
    s.fill_pattern();
    // The cells the shadow will fall on, read before the box opens: first the strip to the right,
    // then the row below.
    const Rows side = s.text(3, 5, 17, 18);
    const Rows below = s.text(6, 6, 5, 18);
    const int handle = s.open({3, 4, 4, 15});
    EXPECT_EQ(s.text(3, 5, 17, 18), side);
    EXPECT_EQ(s.text(6, 6, 5, 18), below);
    EXPECT_EQ(s.attributes(3, 6, 17, 18, kLegend), (Rows {"ss", "ss", "ss", "ss"}));
    // Puts the pattern back, so that the second box opens at the same place over the same screen.
    CloseBox(handle);

    // With this attribute set, the shadow cells are filled with ░ and take the attribute, shown as
    // S, instead of keeping their text.
    s.program.screen().ShadowAttr = 0x4E;
    s.open({3, 4, 4, 15});
    EXPECT_EQ(s.text(3, 6, 17, 18), (Rows {"░░", "░░", "░░", "░░"}));
    EXPECT_EQ(s.text(6, 6, 5, 18), (Rows {repeat("░", 14)}));
    EXPECT_EQ(s.attributes(3, 6, 5, 18, kLegend), (Rows {
        "NNNNNNNNNNNNSS",
        "NNNNNNNNNNNNSS",
        "NNNNNNNNNNNNSS",
        "SSSSSSSSSSSSSS",
    }));
}

// The title needs its length plus two brackets. "A long title" takes 14 columns where the inside
// has 6, so each side moves out by 4: 30 to 35 becomes 26 to 39. Eighty letters need 82, which is
// 38 more on each side: 30 becomes -8 and is clamped to 2, while 35 becomes 73. In the reversed
// case each column moves by six, 50 to 44 and 40 to 46.
TEST(OpenBox, GrowsAroundATitleThatDoesNotFitAndClampsToTheScreen)
{
    struct Case {
        const char* name;
        Corners given;
        std::string title;
        Corners opened;
    };
    const std::string eighty(80, 'T');
    for (const Case& c : {
             Case {"title fits", {5, 30, 7, 45}, "Fits", {5, 30, 7, 45}},
             Case {"grows both ways", {5, 30, 7, 35}, "A long title", {5, 26, 7, 39}},
             Case {"grows to the edges", {5, 38, 7, 43}, eighty, {5, 2, 7, 79}},
             Case {"grows off centre, one edge clamped", {5, 30, 7, 35}, eighty, {5, 2, 7, 73}},
             Case {"clamped", {0, 0, 30, 90}, "", {2, 2, 24, 79}},
             // The sideways growth turns the columns round; the rows meet.
             Case {"corners reversed", {10, 50, 5, 40}, "", {5, 44, 5, 46}},
         }) {
        SCOPED_TRACE(c.name);
        Boxes s;
        EXPECT_EQ(s.open_at(c.given, c.title), c.opened);
    }
    Boxes s;
    s.open({5, 38, 7, 43}, eighty);
    // The widest inside has 78 columns; the brackets take two of them, so 76 of the 80 letters are
    // shown.
    EXPECT_EQ(s.text(4, 4), (Rows {"╔[" + std::string(76, 'T') + "]╗"}));
}

// The saved rectangle is the frame and the shadow, or the frame alone when
// no shadow is drawn.
TEST(OpenBox, SavesTheFrameAndShadowOrTheFrameAloneWithoutAShadow)
{
    struct Case {
        const char* name;
        Corners inside;
        installer::BoxInfo info;
        int no_shadow = 0; // common data field 47
    };
    // The first case traced: the inside 5 to 8 by 10 to 20 gives a frame at 4 to 9 by 9 to 21, and
    // the shadow adds one row and two columns, up to 10 and 23. A right column of 77 is the last
    // that leaves room, as its shadow ends at 80; 78 would need column 81. If either side lacks
    // room, the whole shadow is dropped.
    for (const Case& c : {
             Case {"shadow", {5, 10, 8, 20}, {4, 9, 10, 23, 0, 0, true}},
             Case {"shadow to the screen's edge", {5, 10, 23, 77}, {4, 9, 25, 80, 0, 0, true}},
             Case {"right column 79", {5, 10, 8, 79}, {4, 9, 9, 80, 0, 0, false}},
             Case {"bottom row 24", {5, 10, 24, 20}, {4, 9, 25, 21, 0, 0, false}},
             Case {"right column 78", {5, 10, 8, 78}, {4, 9, 9, 79, 0, 0, false}},
             Case {"shadows suppressed", {5, 10, 8, 20}, {4, 9, 9, 21, 0, 0, false}, 1},
         }) {
        SCOPED_TRACE(c.name);
        Boxes s;
        s.program.common().put_number(47, static_cast<std::int16_t>(c.no_shadow));
        const int handle = s.open(c.inside);
        const installer::BoxInfo info = GetBoxInfo(handle);
        // The two zeros in each expected info are not compared, only the rectangle and the shadow
        // flag.
        EXPECT_EQ((Corners {info.r1, info.c1, info.r2, info.c2}), (Corners {c.info.r1, c.info.c1, c.info.r2, c.info.c2}));
        EXPECT_EQ(info.shadow, c.info.shadow);
        if (!c.info.shadow) {
            // The picture covers the whole screen, so a shadow cell anywhere would fail it.
            EXPECT_EQ(s.attributes(1, 25, 1, 80, kLegend), s.attributes_without_box(c.inside));
        }
    }
}

TEST(CloseBox, NestedBoxesPutBackTheScreenExactly)
{
    for (int no_snow : {1, 0}) {
        SCOPED_TRACE(no_snow);
        Boxes s;
        s.program.screen().NoSnowCheck = no_snow;
        s.fill_pattern();
        const std::string bare = s.memory();
        const int a = s.open({5, 10, 12, 50}, "First");
        const std::string with_a = s.memory();
        const int b = s.open({8, 30, 20, 70}, "Second");
        const int c = s.open({3, 60, 24, 79}, "Third");
        EXPECT_NE(s.memory(), with_a);
        // The boxes overlap, so each saved rectangle holds parts of the boxes opened before it.
        // Closing in the reverse order is what brings back the exact screen.
        CloseBox(c);
        CloseBox(b);
        EXPECT_EQ(s.memory(), with_a);
        CloseBox(a);
        EXPECT_EQ(s.memory(), bare);
        EXPECT_EQ(s.program.common().number(46), 0);
    }
}

TEST(CloseBox, ZeroDoesNothingAndBelowZeroDropsEveryBoxLeavingTheScreen)
{
    Boxes s;
    const int a = s.open({5, 10, 8, 20});
    const int b = s.open({6, 12, 9, 30});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    // One bit for each open box: 0x80 for handle 1 and 0x40 for handle 2 give 0xC0.
    EXPECT_EQ(s.program.common().number(46), 0x00C0); // handle 1 is the top bit of the low byte
    const std::string screen = s.memory();

    CloseBox(0);
    EXPECT_EQ(s.memory(), screen);
    EXPECT_EQ(s.program.common().number(46), 0x00C0);

    CloseBox(-1);
    EXPECT_EQ(s.memory(), screen);
    EXPECT_EQ(s.program.common().number(46), 0);
    // A box's handle is also the number of its slot in the block store, so dropping the boxes must
    // free both slots.
    EXPECT_FALSE(s.program.blocks().in_use(a));
    EXPECT_FALSE(s.program.blocks().in_use(b));

    // A handle whose box is gone is left alone, even when its slot has been
    // taken again by other data.
    const int slot = s.program.blocks().store("other data");
    // The lowest free slot is taken, so the text lands under the old handle. A slot in use is
    // therefore no proof that its box is open.
    EXPECT_EQ(slot, a);
    CloseBox(a);
    EXPECT_TRUE(s.program.blocks().in_use(slot));
    EXPECT_EQ(s.memory(), screen);
}

TEST(OpenBox, OnACgaDrawsIntoTheAdaptersSegmentFromTheEquipmentWord)
{
    Boxes s;
    s.program.screen().VideoSegment = 0xA000; // not used on a CGA
    pc::Memory& m = s.mem();
    // Sets both video bits of the BIOS equipment word, the value for a monochrome display. This
    // happens before the box opens, so the segment must be chosen from the word as it stands then.
    m.set_bda_word(pc::bda::kEquipment, static_cast<std::uint16_t>(m.bda_word(pc::bda::kEquipment) | 0x0030));
    s.open({5, 10, 8, 20});
    // The frame's top-left corner, at row 4 and column 9: a row has 160 bytes and a cell two,
    // character first. Code 201 is ╔.
    EXPECT_EQ(m.byte(pc::FarPtr {pc::kMonoVideoSegment, 160 * 3 + 2 * 8}), 201);
    EXPECT_EQ(m.byte(pc::FarPtr {0xA000, 160 * 3 + 2 * 8}), 0);
}

// The frames drawn while a box grows, one per clock tick: each is seen by
// the tick waits that follow it.
TEST(OpenBox, GrowsFromTheCentreOneFramePerTick)
{
    Boxes s;
    s.program.screen().ExplodeBoxes = 1;
    std::vector<Corners> frames;
    std::vector<std::uint32_t> first_tick;
    test_installer::InterruptSpy spy(s.pc, 0x1A, [&](const pc::Regs& in, const pc::Regs& out) {
        // Only function 0 of interrupt 0x1A, which reads the tick count, is a tick wait; it
        // returns the high word in CX and the low word in DX.
        if (in.ah() != 0)
            return;
        const Corners frame = s.frame_on_screen();
        // A wait may read the clock many times within one tick, so a frame is recorded only when
        // it differs from the last one. Both vectors grow together: first_tick[i] belongs to
        // frames[i].
        if (frames.empty() || !(frames.back() == frame)) {
            frames.push_back(frame);
            first_tick.push_back((std::uint32_t {out.cx} << 16) | out.dx);
        }
    });
    // The spy runs inside this call. The rows reach 5 and 10 after three steps, but the columns
    // need seven: from 30 the left edge goes down by 3 to 12, and the last step stops at 10
    // instead of 9.
    s.open({5, 10, 10, 49}, "Grow");
    // Inside columns 30..29 and rows 8..7 at the start; 3 columns and 1 row
    // wider on each side per step, stopping at the target.
    EXPECT_EQ(frames, (std::vector<Corners> {
        {7, 27, 8, 32}, {6, 24, 9, 35}, {5, 21, 10, 38}, {5, 18, 10, 41},
        {5, 15, 10, 44}, {5, 12, 10, 47}, {5, 10, 10, 49},
    }));
    for (std::size_t i = 1; i < first_tick.size(); ++i)
        EXPECT_GT(first_tick[i], first_tick[i - 1]) << "frame " << i << " came within the tick of the one before";
    EXPECT_EQ(s.text(4, 4, 9, 14), (Rows {"╔[Grow"}));
}

TEST(OpenBox, DrawsAtOnceWithoutTheAnimationAndForTheFullWidthBox)
{
    struct Case {
        const char* name;
        int explode;
        Corners inside;
    };
    // The second case keeps the animation on: an inside from column 2 to 79 has a frame as wide as
    // the screen, and that alone must skip the growth.
    for (const Case& c : {Case {"animation off", 0, {5, 10, 10, 49}}, Case {"full width", 1, {2, 2, 20, 79}}}) {
        SCOPED_TRACE(c.name);
        Boxes s;
        s.program.screen().ExplodeBoxes = c.explode;
        int tick_reads = 0;
        test_installer::InterruptSpy spy(s.pc, 0x1A, [&](const pc::Regs& in, const pc::Regs&) {
            tick_reads += in.ah() == 0 ? 1 : 0;
        });
        s.open(c.inside);
        // No read of the clock means that no step waited for a tick.
        EXPECT_EQ(tick_reads, 0);
        EXPECT_EQ(s.frame_on_screen(), c.inside);
    }
}

} // namespace
