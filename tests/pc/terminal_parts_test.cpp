// The terminal front end's parts that need no terminal: the attributes as
// renditions, the diskette hint and title, and the notice of a terminal
// that is too small.
#include "pc_fixture.h"

#include "pc/frontend/renditions.h"
#include "pc/frontend/terminal_texts.h"

#include <gtest/gtest.h>
#include <set>

namespace r = pc::rendition;

TEST(Renditions, KeepWhatColoursTellApartOnATerminalWithoutThem)
{
    const pc::RenditionSet all;
    // An attribute holds the foreground in its low four bits and the background above them. 0x1E
    // is foreground 14 on background 1: the foreground's bright bit gives bold. 0x33 has the same
    // colour twice, so the text is blank, and its background still asks for reverse.
    struct Case {
        std::uint8_t attribute;
        bool mode7;
        unsigned renditions;
    } cases[] = {
        // The installer's screen, boxes, bars and shadows.
        {0x1E, false, r::kBold},
        {0x30, false, r::kReverse},
        {0x70, false, r::kReverse | r::kBold},
        {0x08, false, r::kDim},
        {0x07, false, 0},
        {0x4F, false, r::kBold},
        {0x00, false, r::kBlank},
        {0x33, false, r::kBlank | r::kReverse},
        {0xF0, false, r::kReverse | r::kBold}, // the blink bit as a bright background
        // The monochrome display's own rules.
        {0x07, true, 0},
        {0x70, true, r::kReverse},
        {0x01, true, r::kUnderline},
        {0x09, true, r::kUnderline | r::kBold},
        {0x0F, true, r::kBold},
        {0x00, true, r::kBlank},
        {0x08, true, r::kBlank},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pc::attribute_renditions(c.attribute, c.mode7, all), c.renditions)
            << std::hex << int(c.attribute) << (c.mode7 ? " mode 7" : "");
    // The four masks are bold, reverse, reverse with bold, and dim. A set drops equal values, so a
    // size of 4 proves that no two parts of the screen look alike without colours.
    std::set<unsigned> installer;
    for (std::uint8_t a : {0x1E, 0x30, 0x70, 0x08})
        installer.insert(pc::attribute_renditions(a, false, all));
    EXPECT_EQ(installer.size(), 4u) << "screen, box, bar and shadow must differ";
}

TEST(Renditions, StandInsForWhatTheTerminalLacks)
{
    // Each set lacks just one rendition, so a changed result comes from that one alone.
    pc::RenditionSet no_bold, no_dim, no_reverse;
    no_bold.bold = false;
    no_dim.dim = false;
    no_reverse.reverse = false;
    // Underline takes the place of bold, which keeps 0x70 apart from 0x30, plain reverse.
    EXPECT_EQ(pc::attribute_renditions(0x70, false, no_bold), r::kReverse | r::kUnderline);
    EXPECT_EQ(pc::attribute_renditions(0x08, false, no_dim), 0u);
    EXPECT_EQ(pc::attribute_renditions(0x30, false, no_reverse), r::kUnderline);
}

TEST(TerminalTexts, TheHintNamesWhatIsInEachDisketteDrive)
{
    pc_test::Machine m; // A: with two disks, the first in; no B:
    EXPECT_EQ(pc::diskette_hint(m.pc->drives()), "A: disk1 (1 of 2)   Ctrl-F4 changes diskettes");
    // Disks count from 1 here; 0 leaves the drive empty.
    m.pc->insert_disk('A', 0);
    EXPECT_EQ(pc::terminal_title("installer", m.pc->drives()), "installer - A: no disk   Ctrl-F4 changes diskettes");

    pc::Config hard_only;
    hard_only.drives = pc::parse_drive_map("C=" + (m.tmp / "c"));
    // The fixture fills in its own drives only when the map is empty, so this machine has C:
    // alone. Its folder belongs to m, which must therefore still exist.
    pc_test::Machine plain(hard_only);
    EXPECT_EQ(pc::diskette_hint(plain.pc->drives()), "");
    // With no diskette drive the title is the program's name alone, without the dash.
    EXPECT_EQ(pc::terminal_title("pcdemo", plain.pc->drives()), "pcdemo");

    // A folder's name cannot send the terminal a command.
    const std::string odd = "d\xc3\xafsk\x1b]0x\x07\xc2\x9b\x9b";
    // The name mixes a valid two-byte letter (C3 AF) with an escape, a bell, a control character
    // encoded in two bytes (C2 9B) and a stray 9B.
    std::filesystem::create_directories(m.tmp / odd);
    pc::Config named;
    named.drives = pc::parse_drive_map("A=" + (m.tmp / odd) + ";C=" + (m.tmp / "c"));
    pc_test::Machine shown(named);
    // The letter C3 AF stays. Each byte of the rest that is not printable becomes one question
    // mark: one for the escape, then four for 07, C2, 9B and 9B. The printable "]0x" between them
    // is kept.
    EXPECT_EQ(pc::diskette_hint(shown.pc->drives()), "A: d\xc3\xafsk?]0x???? (1 of 1)   Ctrl-F4 changes diskettes");
}

TEST(TerminalTexts, TheTooSmallNoticeFitsTheTerminalAndSaysWhatToDo)
{
    // The narrower widths force the text to be broken into more lines.
    for (int columns : {80, 40, 20}) {
        auto lines = pc::too_small_notice(columns, 24, false);
        std::string all;
        for (const auto& l : lines) {
            EXPECT_LE(l.size(), static_cast<std::size_t>(columns)) << l;
            // Joined with spaces, a sentence broken between two words reads as one again, so the
            // searches below do not depend on where the lines break.
            all += l + " ";
        }
        EXPECT_NE(all.find("The terminal is " + std::to_string(columns) + "x24"), std::string::npos) << all;
        EXPECT_NE(all.find("80 columns and 25 rows"), std::string::npos) << all;
        EXPECT_NE(all.find("Make the window larger"), std::string::npos) << all;
    }
    // A terminal can be too low as well as too narrow: at 3 rows the notice may have no more than
    // 3 lines.
    EXPECT_LE(pc::too_small_notice(80, 3, true).size(), 3u);
    // Rows come before columns, both in the call and in the sequence, while too_small_notice takes
    // the columns first.
    EXPECT_EQ(pc::resize_request(25, 80), "\x1b[8;25;80t");
}
