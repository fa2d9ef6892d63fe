// CheckConfig on the virtual PC: the end without the resident driver, the
// driver's calls in their order, the mouse, the four display decisions and
// the common data fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "installer/config/check_config.h"
#include "installer/program/fatal_stop.h"
#include "pc/bios/console.h"
#include "pc/machine/errors.h"
#include "pc/bios/mouse.h"
#include "pc/toolbox.h"
#include "pc/bios/video.h"
#include "program_fixture.h"

namespace {

using installer::CheckConfig;
using test_installer::ProgramFixture;
using Calls = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

// The calls that tell the driver something (AL 0 or an option digit), in
// order; read-backs are left out.
Calls settings_calls(const ProgramFixture& m)
{
    // A read-back has AL 1, so the low byte would be enough to sort the calls, but function F1h
    // carries its option digit in AL and F101h is a setting there. So F10Ah and F101h stay, while
    // FC01h is dropped.
    Calls out;
    for (const auto& call : m.driver->calls)
        if ((call.first & 0xFF) != 1 || call.first == 0xF101)
            out.push_back(call);
    return out;
}

// CheckConfig ends the program by throwing pc::ProgramExit, so the checks after the catch look at
// what it left behind. The record in DRIVE.CFG names drive D and other colours; a drive still C
// and a foreground still 7 show that the file was not applied.
TEST(CheckConfig, WithoutTheDriverItBeepsShowsTheMessageAndEnds)
{
    ProgramFixture m {ProgramFixture::without_driver()};
    m.put("RESTART.FLG", "");
    m.put("DRIVE.CFG", "DEFC1E3F8\r\n");
    const std::uint32_t start = m.pc.clock().ticks();
    try {
        CheckConfig(0);
        FAIL() << "the program went on";
    } catch (const pc::ProgramExit& end) {
        EXPECT_EQ(end.code, installer::kFatalExitCode);
        EXPECT_EQ(end.message, "No driver.");
    }
    // The clock runs at about 18.2 ticks a second, so 36 ticks are close to two seconds.
    EXPECT_GE(m.pc.clock().ticks() - start, 36u);
    EXPECT_EQ(m.pc.transcript().lines(), std::vector<std::string> {"beep"});
    EXPECT_EQ(m.pc.video().char_at(0, 0), 'N');
    EXPECT_FALSE(m.has("RESTART.FLG"));
    // Nothing else was read or set.
    EXPECT_EQ(m.screen().ProgramDrive, 'C');
    EXPECT_EQ(m.screen().ScreenFore, 7);
    // A run with the driver puts EN here even without a configuration, so an empty field shows
    // that the common data was not reached.
    EXPECT_EQ(m.common().text(1), "");
}

TEST(CheckConfig, AnotherModeDoesNothing)
{
    ProgramFixture m;
    CheckConfig(1);
    EXPECT_TRUE(m.driver->calls.empty());
}

TEST(CheckConfig, TellsTheDriverTheSettingsInOrderAndFillsTheCommonData)
{
    ProgramFixture m([](pc::Config& c) { c.mouse_buttons = 3; });
    // The record is read by position: the first two characters are the program and data drives;
    // 1E, 3F and 8 become 010Eh, 030Fh and 0008h for F5h to F7h; A becomes the option digit of
    // F10Ah; and the last four, 2345, are the snow, box and mouse settings checked below.
    m.put("DRIVE.CFG", "DEFC1E3F842A2512345\r\nDE\r\n");
    CheckConfig(0);
    // The order counts as well as the values: colours first, then the data drive (F3h), the
    // program drive (F4h) and the option, and last the screen buffer's segment, its offset and the
    // flags.
    const Calls expected {
        {0xF500, 0x010E}, {0xF600, 0x030F}, {0xF700, 0x0008}, {0xF300, 'E'}, {0xF400, 'D'}, {0xF10A, 'D'},
        {0xFC00, 0xB800}, {0xFD00, 0x0000}, {0xFE00, 0x0000},
    };
    EXPECT_EQ(settings_calls(m), expected);

    const installer::ScreenSettings& s = m.screen();
    EXPECT_EQ(std::string({s.ProgramDrive, s.DataDrive}), "DE");
    EXPECT_EQ(s.NoSnowCheck, 2);
    EXPECT_EQ(s.ExplodeBoxes, 3);
    EXPECT_EQ(s.MouseSensitivity, 4);
    EXPECT_EQ(s.MouseMode, 5);
    EXPECT_EQ(s.MouseButtons, 3);

    // The mouse is reset, hidden, kept inside the screen and put in the middle.
    const pc::Mouse& mouse = m.pc.mouse();
    EXPECT_FALSE(mouse.visible());
    EXPECT_EQ(std::pair(mouse.row(), mouse.column()), std::pair(12, 40));
    // Text cells are 8 by 8 mouse units, and rows and columns count from 1: 315 / 8 gives 39, so
    // column 40, and 91 / 8 gives 11, so row 12.
    EXPECT_EQ(std::pair(mouse.x(), mouse.y()), std::pair(315, 91));

    // The screen colours, border too, for the console.
    EXPECT_EQ(m.pc.console().attribute(), pc::make_attribute(14, 1));
    EXPECT_EQ(m.pc.video().border(), 1);

    const installer::CommonData& d = m.common();
    EXPECT_EQ(d.text(1), "DE");
    EXPECT_EQ(d.text(5), "3-5-1991");
    EXPECT_EQ(d.number(21), 4);
    EXPECT_EQ(d.number(26), 0);
    EXPECT_EQ(d.number(34), 25);
    EXPECT_EQ(d.number(40), 10);
    for (int field : {19, 22, 47, 51})
        EXPECT_EQ(d.number(field), 0) << field;
}

TEST(CheckConfig, WithoutAConfigurationTheDefaultsAndTheCurrentDriveApply)
{
    // D: is current, and C: shows the same folder.
    ProgramFixture m([](pc::Config& c) {
        const std::string folder = c.drives[0].folders[0].string();
        c.drives = pc::parse_drive_map("C=" + folder + ";D=" + folder);
    });
    ASSERT_TRUE(m.pc.drives().select('D'));
    CheckConfig(0);
    const Calls expected {
        {0xF500, 0x0007}, {0xF600, 0x0700}, {0xF700, 0x0000}, {0xF300, 'D'}, {0xF400, 'D'}, {0xF100, 'D'},
        {0xFC00, 0xB800}, {0xFD00, 0x0000}, {0xFE00, 0x0000},
    };
    EXPECT_EQ(settings_calls(m), expected);
    EXPECT_EQ(m.screen().MouseButtons, 0);
    EXPECT_EQ(m.common().text(1), "EN");
    EXPECT_EQ(m.common().number(21), 2);
}

TEST(CheckConfig, TheDisplayDecision)
{
    struct Case {
        const char* what;
        pc::Display display;
        pc::MultitaskerKind multitasker;
        installer::VideoKind type;
        std::uint16_t segment;
        bool shadow;         // the multitasker's own buffer
        std::uint16_t flags; // of driver function FE00h
    };
    // The rows with a multitasker have segment 0, because their buffer is compared with the shadow
    // buffer instead. The last row shows that DESQview outranks the monochrome display: the type
    // is desq, not mono.
    const Case cases[] = {
        {"monochrome", pc::Display::mono, pc::MultitaskerKind::none, installer::VideoKind::mono, 0xB000, false, 0x0000},
        {"colour", pc::Display::colour, pc::MultitaskerKind::none, installer::VideoKind::cga, 0xB800, false, 0x0000},
        {"a TopView-compatible multitasker", pc::Display::colour, pc::MultitaskerKind::topview,
         installer::VideoKind::tview, 0, true, 0x0001},
        {"DESQview", pc::Display::colour, pc::MultitaskerKind::desqview, installer::VideoKind::desq, 0, true, 0x0001},
        {"DESQview on a monochrome display", pc::Display::mono, pc::MultitaskerKind::desqview,
         installer::VideoKind::desq, 0, true, 0x0001},
    };
    for (const Case& c : cases) {
        ProgramFixture m([&](pc::Config& config) {
            config.display = c.display;
            config.multitasker = c.multitasker;
            // Set in the rows without a multitasker too, so the 0 expected in field 26 there shows
            // that the version is ignored when none is running.
            config.multitasker_version = 0x021A;
        });
        CheckConfig(0);
        const installer::ScreenSettings& s = m.screen();
        EXPECT_EQ(s.VideoType, c.type) << c.what;
        const pc::FarPtr buffer {s.VideoSegment, s.VideoOffset};
        if (c.shadow) {
            // Checked before the comparison, since a missing shadow buffer and unset video values
            // could both be 0:0 and compare equal.
            EXPECT_FALSE(m.pc.video().shadow_buffer().is_null()) << c.what;
            EXPECT_EQ(buffer, m.pc.video().shadow_buffer()) << c.what;
        } else {
            EXPECT_EQ(buffer, (pc::FarPtr {c.segment, 0})) << c.what;
        }
        EXPECT_EQ(m.driver->kept[0xFC], s.VideoSegment) << c.what;
        EXPECT_EQ(m.driver->kept[0xFD], s.VideoOffset) << c.what;
        EXPECT_EQ(m.driver->kept[0xFE], c.flags) << c.what;
        EXPECT_EQ(m.common().number(26), c.multitasker == pc::MultitaskerKind::none ? 0 : 0x021A) << c.what;
        // The direct screen writer read the video values back from the driver.
        EXPECT_EQ(std::count(m.driver->calls.begin(), m.driver->calls.end(), std::pair<std::uint16_t, std::uint16_t>(0xFC01, 0)), 1)
            << c.what;
    }
}

TEST(CheckConfig, TheLineWriterWaitsForTheRetraceOnlyWhenTheSnowCheckAsksForIt)
{
    struct Case {
        std::string record;
        std::uint16_t segment;
        bool waits;
        std::uint16_t flags;
    };
    // The sixteenth character is the snow check setting: 2 in the longer record of the earlier
    // test, 0 here, where it asks for the retrace wait and FE00h gets 0100h. With no record the
    // line writer keeps the segment it had and does not wait.
    for (const Case& c : {Case {"", 0xB000, false, 0x0000}, Case {"CCCC077002000000000", 0xB800, true, 0x0100}}) {
        ProgramFixture m;
        if (!c.record.empty())
            m.put("DRIVE.CFG", c.record + "\r\n");
        // B000h is not the segment of this colour machine, so a B800h afterwards must come from
        // CheckConfig.
        installer::toolbox().set_line_segment(0xB000);
        CheckConfig(0);
        EXPECT_EQ(installer::toolbox().line_segment(), c.segment) << c.record;
        EXPECT_EQ(installer::toolbox().line_waits_for_retrace(), c.waits) << c.record;
        EXPECT_EQ(m.driver->kept[0xFE], c.flags) << c.record;
    }
}

} // namespace
