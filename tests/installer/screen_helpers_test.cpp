// The screen helpers: the direct screen writer and its video values, the
// status line, the two halves of the header line with the notice file and
// the clock, the cursor save and the date text.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "installer/screen/boxes.h"
#include "installer/screen/cursor.h"
#include "installer/screen/date_text.h"
#include "installer/screen/screen_writer.h"
#include "installer/screen/status_lines.h"
#include "pc/bios/console.h"
#include "pc/machine/machine.h"
#include "pc/toolbox.h"
#include "program_fixture.h"

namespace {

using installer::PrintAt;
using test_installer::Screen;

// Records the shadow-buffer refresh calls (interrupt 10h, AH = FFh).
struct RefreshCalls {
    // ES:DI of the call gives where the changed cells start and CX how many there are.
    struct Call {
        pc::FarPtr from;
        int cells;
    };
    // Declared before the spy, so the vector exists before the interrupt is hooked and is still
    // there when the spy is destroyed.
    std::vector<Call> calls;
    test_installer::InterruptSpy spy;

    // The handler captures `this`, so an object of this type must stay where it was built; a copy
    // would go on recording into the first one.
    explicit RefreshCalls(pc::Pc& pc)
        : spy(pc, 0x10, [this](const pc::Regs& in, const pc::Regs&) {
              // The test reads the registers as they were on entry, because the earlier handler
              // has already run by now and may have changed them. Other functions of interrupt 10h
              // pass through unrecorded.
              if (in.ah() == 0xFF)
                  calls.push_back({pc::FarPtr {in.es, in.di}, in.cx});
          })
    {
    }
};

TEST(PrintAt, WritesCellsAtTheDriversBufferAndReloadsItOnlyWhenAsked)
{
    Screen s;
    // 160 bytes are 80 cells of two bytes, so what PrintAt takes for row 1 shows up in row 2. "Hi"
    // fills columns 79 and 80 there, and row 3 keeps its blanks.
    s.driver->keep(0xFD, 160);   // the buffer starts one row down
    PrintAt("Hi", 1, 79, 0x1E); // not clipped: runs on into the next row
    EXPECT_EQ(s.text(2, 3, 79, 80), (std::vector<std::string> {"Hi", "  "}));
    EXPECT_EQ(s.attribute_at(2, 80), 0x1E);

    // PrintAt has already read the driver's values and keeps them, so this change has no effect
    // until a reload is asked for: "A" for row 5 still lands in row 6.
    s.driver->keep(0xFD, 0);
    PrintAt("A", 5, 1, 0x07);   // still the values read first
    EXPECT_EQ(s.char_at(6, 1), 'A');
    // Given in place of an attribute, kReloadVideo makes the call fetch the driver's values again
    // and draw nothing. "C" then lands in row 5 itself.
    PrintAt("B", 5, 1, installer::kReloadVideo);
    EXPECT_EQ(s.text(5, 6, 1, 1), (std::vector<std::string> {" ", "A"})); // the reload wrote nothing
    PrintAt("C", 5, 1, 0x07);
    EXPECT_EQ(s.char_at(5, 1), 'C');
}

TEST(PrintAt, AsksForTheShadowRefreshOnlyUnderTheDisplayTypeOfTheMessage)
{
    Screen s;
    RefreshCalls refresh(s.pc);
    PrintAt("abc", 2, 3, 0x07);
    EXPECT_TRUE(refresh.calls.empty());

    s.program.screen().VideoType = installer::VideoKind::tview;
    PrintAt("abc", 2, 3, 0x07);
    ASSERT_EQ(refresh.calls.size(), 1u);
    // Row 2 begins at byte 160 and column 3 lies two cells, or 4 bytes, further on.
    EXPECT_EQ(refresh.calls[0].from, (pc::FarPtr {pc::kColourVideoSegment, 160 + 4}));
    EXPECT_EQ(refresh.calls[0].cells, 3);

    s.program.screen().VideoType = installer::VideoKind::desq;
    PrintAt("abc", 2, 3, 0x07);
    // The count runs on from the call above, so a total still at 1 means this display type caused
    // no refresh.
    EXPECT_EQ(refresh.calls.size(), 1u);
}

TEST(StatusLine, CentresTheMiddleLabelWithHalvesToTheEvenColumn)
{
    struct Case {
        int length, column;
    };
    // The column is (80 - length) / 2 with a half going to the even neighbour: length 11 gives
    // 34.5 and so 34, length 9 gives 35.5 and so 36. A label as wide as the screen gives 0, as the
    // result is not held to 1 or more.
    for (const Case& c : {Case {11, 34}, Case {9, 36}, Case {10, 35}, Case {0, 40}, Case {80, 0}}) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(installer::centre_column(c.length), c.column);
    }
}

TEST(StatusLine, ClearsRow25InTheScreenColoursAndWritesTheLabelsInTheNormalColours)
{
    for (pc::Display display : {pc::Display::colour, pc::Display::mono}) {
        SCOPED_TRACE(display == pc::Display::mono ? "mono" : "colour");
        Screen s([display](pc::Config& config) { config.display = display; });
        // Letters in every cell make a part of row 25 that StatusLine fails to clear show up as
        // something other than a blank.
        s.fill_pattern();
        installer::StatusLine("Middle text", "F1 Help", "Esc Back");
        // Columns 3, 34 and 66.
        const std::string blanks(80, ' ');
        // The row adds up to 80: 2 blanks, 7 for the left label, 24 blanks, 11 for the middle, 21
        // blanks, 8 for the right label and 7 blanks.
        EXPECT_EQ(s.text(25, 25)[0], "  F1 Help" + blanks.substr(0, 24) + "Middle text" + blanks.substr(0, 21) +
                                         "Esc Back" + blanks.substr(0, 7));
        // 0x1F is foreground 15 on background 1, and 0x70 is foreground 0 on background 7. Both
        // displays are expected to get the same attributes.
        EXPECT_EQ(s.attributes(25, 25, 1, 80, {{0x1F, 's'}, {0x70, 'n'}})[0],
                  "ss" + std::string(7, 'n') + std::string(24, 's') + std::string(11, 'n') + std::string(21, 's') +
                      std::string(8, 'n') + std::string(7, 's'));
    }
}

TEST(StatusLine, LeavesRow25ToTheLineMonitorWhileItIsOn)
{
    Screen s;
    int redraws = 0;
    // The callback only counts and draws nothing, so any change in the screen memory would come
    // from StatusLine itself.
    installer::set_line_monitor_redraw(s.program, [&redraws] { ++redraws; });
    // A 1 in number 22 of the common data marks the line monitor as on; StatusLine then calls the
    // redraw instead of writing its labels.
    s.program.common().put_number(22, 1);
    const std::string before = s.memory();
    installer::StatusLine("centre", "left", "right");
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(s.memory(), before);
}

// The header line in colour and on a monochrome display: the date on the
// left, a notice on the right, both in the colours the driver keeps.
TEST(Header, DrawsTheDateAndANoticeInTheDriversColours)
{
    struct Case {
        const char* name;
        pc::Display display;
        std::uint16_t first, second; // driver pairs: background * 256 + foreground
        std::uint8_t first_attr, second_attr;
    };
    // A driver pair becomes an attribute by moving the background from the high byte to the high
    // four bits: 0x010F gives 0x1F, 0x0700 gives 0x70 and 0x0007 stays 0x07.
    for (const Case& c : {Case {"colour", pc::Display::colour, 0x010F, 0x0700, 0x1F, 0x70},
                          Case {"mono", pc::Display::mono, 0x0007, 0x0700, 0x07, 0x70}}) {
        SCOPED_TRACE(c.name);
        Screen s([&c](pc::Config& config) { config.display = c.display; });
        s.driver->keep(0xF5, c.first);
        s.driver->keep(0xF6, c.second);
        s.fill_pattern();
        // The header ends at column 79, so the pattern's letter in column 80 has to survive both
        // calls.
        const std::string last = s.text(1, 1, 80, 80)[0];
        s.program.common().put_text(5, " 3-5-1991");
        s.program.common().put_text(7, "Notice");
        installer::HeaderLeft();
        installer::HeaderRight();
        // The field gives the date without its blank; the notice ends at column 79.
        EXPECT_EQ(s.text(1, 1)[0], " 3-5-1991" + std::string(64, ' ') + "Notice" + last);
        // The left half is columns 1 to 39 in the first pair and the right half columns 40 to 79
        // in the second. Column 80 is cut off because it still has the pattern's attribute.
        EXPECT_EQ(s.attributes(1, 1, 1, 80, {{c.first_attr, '1'}, {c.second_attr, '2'}})[0].substr(0, 79),
                  std::string(39, '1') + std::string(40, '2'));
        EXPECT_FALSE(s.program.screen().ClockFlag);
    }
}

TEST(Header, ShowsTheFirst40BytesOfTheNoticeFileOnceAndDeletesIt)
{
    Screen s;
    // Ten digits, 26 capitals and 14 small letters; the 40 bytes that fit columns 40 to 79 end at
    // "d".
    const std::string fifty = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
    s.put("K7NOTE.TXT", fifty);
    s.program.screen().ClockFlag = true;
    installer::HeaderRight();
    EXPECT_EQ(s.text(1, 1, 40, 79)[0], fifty.substr(0, 40));
    EXPECT_FALSE(s.has("K7NOTE.TXT"));
    // The text shown also stays in text 7 of the common data, the place a notice is taken from,
    // although the file is gone.
    EXPECT_EQ(s.program.common().text(7), fifty.substr(0, 40));
    // The clock was asked for above, but a notice takes its place: the flag is cleared and the
    // clock does not start.
    EXPECT_FALSE(s.program.screen().ClockFlag);
    EXPECT_FALSE(s.program.toolbox().clock_running());
}

TEST(Header, SwitchesTheClockAfterTheDialoguesWishWhenThereIsNoNotice)
{
    Screen s;
    // Number 18 holds the time separator and number 33 is 1 for the 24-hour clock, the same places
    // DateText fills from the country settings.
    s.program.common().put_number(18, '.');
    s.program.common().put_number(33, 1);
    s.program.screen().ClockFlag = true;
    installer::HeaderRight();
    pc::Toolbox& box = s.program.toolbox();
    ASSERT_TRUE(box.clock_running());
    EXPECT_EQ(s.text(1, 1, 70, 78)[0], " 12.00.00"); // 24-hour clock with the country's separator
    EXPECT_EQ(s.attribute_at(1, 70), 0x1F);

    // With the flag off and no notice, the same call stops the running clock and blanks columns 40
    // to 79, so no old time is left standing.
    s.program.screen().ClockFlag = false;
    installer::HeaderRight();
    EXPECT_FALSE(box.clock_running());
    EXPECT_EQ(s.text(1, 1, 40, 79)[0], std::string(40, ' '));
}

TEST(Header, AFullScreenBoxHidesBothHalves)
{
    Screen s;
    s.program.screen().ExplodeBoxes = 0;
    int top = 2, left = 2, bottom = 24, right = 79;
    installer::OpenBox(top, left, bottom, right, "");
    // Date, notice and clock are all set, so each half has something it would draw if it did not
    // heed the box.
    s.program.screen().ClockFlag = true;
    s.program.common().put_text(5, " 3-5-1991");
    s.program.common().put_text(7, "Notice");
    // Taken after the box is drawn, so the comparison covers just the two header calls. The box
    // starts at row 2, which means row 1 stays untouched by choice and not because it is covered.
    const std::string before = s.memory();
    installer::HeaderLeft();
    installer::HeaderRight();
    EXPECT_EQ(s.memory(), before);
    EXPECT_FALSE(s.program.toolbox().clock_running());
}

TEST(SaveCursor, GivesThePlaceShapeAndColoursAndPutsEverythingBack)
{
    Screen s;
    pc::Console& console = s.pc.console();
    // This call counts from 0, so the cell is row 25, column 1 in the checks below. Its odd
    // character and colours would reveal a SaveCursor that used the corner and did not restore it.
    s.pc.video().put(24, 0, 'Q', 0x4E);
    // Foreground 18 is 16 for blinking plus 2 for green; SaveCursor has to give back 18, not a
    // bare 2.
    console.color(18, 3); // blinking green on cyan
    console.cursor_shape(6, 7);
    console.locate(10, 20);
    const installer::CursorState cursor = installer::SaveCursor();
    EXPECT_EQ(cursor.row, 10);
    EXPECT_EQ(cursor.column, 20);
    EXPECT_EQ(cursor.start, 6);
    EXPECT_EQ(cursor.end, 7);
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(cursor.fore, 18);
    EXPECT_EQ(cursor.back, 3);

    EXPECT_EQ(s.char_at(25, 1), 'Q');
    EXPECT_EQ(s.attribute_at(25, 1), 0x4E);
    EXPECT_EQ(console.attribute(), pc::make_attribute(18, 3));
    EXPECT_EQ(console.row(), 10);
    EXPECT_EQ(console.column(), 20);
    EXPECT_TRUE(s.pc.video().cursor_visible());
}

// 5 March 1991, the virtual PC's date.
TEST(DateText, FollowsTheCountrysDateFormatAndSeparator)
{
    struct Case {
        int format;
        char separator;
        std::optional<std::string> text;
    };
    // Format 0 is month-day-year, 1 day-month-year and 2 year-month-day, each with a leading blank
    // and no padding zeros. Any other number, here 3, gives no text at all.
    for (const Case& c : {Case {0, '-', " 3-5-1991"}, Case {1, '.', " 5.3.1991"}, Case {2, '/', " 1991/3/5"},
                          Case {3, '-', std::nullopt}}) {
        SCOPED_TRACE(c.format);
        Screen s([&c](pc::Config& config) {
            config.country.date_format = static_cast<std::uint16_t>(c.format);
            config.country.date_separator = c.separator;
        });
        EXPECT_EQ(installer::DateText(), c.text);
    }
}

TEST(DateText, PutsTheTimeSettingsIntoTheCommonDataOnTheFirstCallOnly)
{
    Screen s([](pc::Config& config) {
        config.country.time_separator = '.';
        config.country.clock_24h = true;
    });
    installer::DateText();
    EXPECT_EQ(s.program.common().number(18), '.');
    EXPECT_EQ(s.program.common().number(33), 1);
    // Zero differs from the country's separator, so a second DateText that stored the settings
    // again would be noticed.
    s.program.common().put_number(18, 0);
    installer::DateText();
    EXPECT_EQ(s.program.common().number(18), 0);
}

} // namespace
