// The toolbox: the line reader, the directory service with its own
// critical-error catch, drive queries, the exit-code service, the line
// writer, the on-screen clock and the watched key.
#include "pc_fixture.h"

#include "pc/bios/keyboard.h"
#include "pc/machine/errors.h"
#include "pc/machine/regs.h"
#include "pc/toolbox.h"
#include "pc/bios/video.h"

#include <gtest/gtest.h>

using testing_support::write_file;

TEST(Toolbox, TheLineReaderGivesCrLfLinesOfAtMost2048CharactersUpToCtrlZ)
{
    pc_test::Machine m;
    // Two characters over the 2048 limit, so this line comes back in two pieces, 2048 x's and then
    // "xx", and nothing is lost.
    std::string long_line(2050, 'x');
    // A bare LF ends a line just as CR LF does. The literal is split after \x1A because the "a" of
    // "after" would otherwise be read as another hex digit of the escape.
    write_file(m.c() + "/LIST.TXT", "first\r\nsecond\nthird\r\n" + long_line + "\r\nlast\x1A" "after\r\n");
    write_file(m.c() + "/OPEN.TXT", "one\r\nno end");
    pc::Toolbox tb(*m.pc);
    ASSERT_EQ(tb.open_lines("C:\\LIST.TXT"), 0);
    std::vector<std::string> lines;
    while (auto line = tb.next_line())
        lines.push_back(*line);
    // Fatal on a wrong count, since the checks below index up to lines[5].
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "first");
    EXPECT_EQ(lines[1], "second");
    EXPECT_EQ(lines[2], "third");
    EXPECT_EQ(lines[3], std::string(2048, 'x'));
    EXPECT_EQ(lines[4], "xx");
    EXPECT_EQ(lines[5], "last");

    ASSERT_EQ(tb.open_lines("C:\\OPEN.TXT"), 0);
    EXPECT_EQ(tb.next_line().value_or("?"), "one");
    EXPECT_EQ(tb.next_line().value_or("?"), "no end");
    EXPECT_FALSE(tb.next_line());
    // 2 is the DOS code for a file not found; last_error() still gives it after the call.
    EXPECT_EQ(tb.open_lines("C:\\NONE.TXT"), 2);
    EXPECT_EQ(tb.last_error(), 2);
}

TEST(Toolbox, TheDirectoryServiceCatchesTheCriticalErrorOfAnEmptyDrive)
{
    pc_test::Machine m;
    pc::Toolbox tb(*m.pc);
    int program_handler_calls = 0;
    // Stands in for a critical-error handler the program installed itself: interrupt 24h is
    // pointed at it, and the counter shows whether it was ever reached.
    m.pc->interrupts().install(pc::FarPtr{0x3000, 0}, [&](pc::Regs& r) {
        ++program_handler_calls;
        r.set_al(2); // would abort the program
    });
    m.pc->interrupts().set_vector(0x24, pc::FarPtr{0x3000, 0});
    m.pc->swap_disk('A');
    m.pc->swap_disk('A'); // empty now

    // 21 is the DOS code for a drive that is not ready.
    EXPECT_EQ(tb.directory(pc::Toolbox::DirOp::make, "A:\\NEW"), 21);
    EXPECT_FALSE(tb.first_sector_readable('A'));
    EXPECT_TRUE(tb.first_sector_readable('C'));
    EXPECT_EQ(tb.free_space('A'), -1);
    EXPECT_FALSE(tb.writable('A'));
    // The toolbox must have caught each of these errors itself, and the program's vector must be
    // back in place afterwards.
    EXPECT_EQ(program_handler_calls, 0);
    EXPECT_EQ(m.pc->interrupts().vector(0x24), (pc::FarPtr{0x3000, 0}));

    EXPECT_EQ(tb.directory(pc::Toolbox::DirOp::make, "C:\\NEW"), 0);
    EXPECT_EQ(tb.directory(pc::Toolbox::DirOp::make, "C:\\NEW"), 5);
    // Makes C:\NEW the current directory, which is why the removal after it is refused with 16;
    // the 5 before it comes from making a directory that already exists.
    EXPECT_EQ(tb.directory(pc::Toolbox::DirOp::change, "C:\\NEW"), 0);
    EXPECT_EQ(tb.directory(pc::Toolbox::DirOp::remove, "C:\\NEW"), 16);
    EXPECT_EQ(tb.last_error(), 16);
}

TEST(Toolbox, DriveQueriesProbesAndTheExitCodeService)
{
    pc::Config config;
    config.read_only.insert('D');
    pc_test::Machine m(config);
    pc::Toolbox tb(*m.pc);
    EXPECT_TRUE(tb.drive_exists('d'));
    EXPECT_FALSE(tb.drive_exists('Q'));
    EXPECT_EQ(tb.current_drive(), 'C');
    EXPECT_TRUE(tb.writable('C'));
    EXPECT_FALSE(tb.writable('D'));
    // Asking whether C is writable must leave no file behind.
    EXPECT_TRUE(std::filesystem::is_empty(m.c()));
    EXPECT_GT(tb.free_space('C'), 0);

    tb.set_exit_code(1);
    pc::Regs r;
    // AH=4Ch ends the program with the code in AL, here 0; the exit carries 1 because the code set
    // through the toolbox takes precedence.
    r.ax = 0x4C00;
    try {
        m.pc->intr(0x21, r);
        FAIL() << "terminate must end the program";
    } catch (const pc::ProgramExit& end) {
        EXPECT_EQ(end.code, 1);
    }
}

TEST(Toolbox, TheClockDrawsFromTheTimerAndTheLineWriterWritesVideoMemory)
{
    pc::Config config;
    config.clock_start = pc::civil_seconds(pc::DateTime{1991, 3, 5, 13, 4, 5, 0, 0});
    pc_test::Machine m(config);
    pc::Toolbox tb(*m.pc);
    pc::Video& v = m.pc->video();
    // Takes rows and columns counted from 1, as write_line does, while char_at and attribute_at
    // count from 0.
    auto row_text = [&](int row, int column, int count) {
        std::string s;
        for (int c = column; c < column + count; ++c)
            s.push_back(static_cast<char>(v.char_at(row - 1, c - 1)));
        return s;
    };

    pc::ClockSetup setup;
    setup.hour24 = true;
    setup.attribute = 0x1E;
    tb.clock_setup(setup);
    tb.clock_on();
    EXPECT_EQ(row_text(1, 70, 9), " 13:04:05");
    EXPECT_EQ(v.attribute_at(0, 72), 0x1E);
    // Moving the time alone draws nothing; the poll after it lets the timer run and the clock
    // redraw, from 13:04:05 to 13:04:07.
    m.advance(std::chrono::seconds(2));
    m.pc->poll();
    EXPECT_EQ(row_text(1, 70, 9), " 13:04:07");
    tb.clock_off();
    m.advance(std::chrono::seconds(2));
    m.pc->poll();
    // The time is now 13:04:09, but a clock switched off leaves its last text on the screen.
    EXPECT_EQ(row_text(1, 70, 9), " 13:04:07");
    setup.hour24 = false;
    setup.separator = '.';
    tb.clock_setup(setup);
    // The text follows the current time even with the clock off: 13:04:09 becomes 1.04.09p, with a
    // blank in place of the hour's first digit.
    EXPECT_EQ(tb.clock_text(), " 1.04.09p");

    // Fills the last two cells of the bottom row, so the attribute checked at (24, 79) is that of
    // the "K".
    tb.write_line(25, 79, "OK", 0x70);
    EXPECT_EQ(row_text(25, 79, 2), "OK");
    EXPECT_EQ(v.attribute_at(24, 79), 0x70);
    // -1 is not kept as a segment: it reads back as B800h, the colour text memory, with no wait
    // for retrace.
    tb.set_line_segment(-1);
    EXPECT_FALSE(tb.line_waits_for_retrace());
    EXPECT_EQ(tb.line_segment(), 0xB800);
}

// A watched key acts the moment it is pressed, also when its action ends
// the program, and never reaches the buffer; the same key without the
// shift keys asked for is a key like any other.
TEST(Toolbox, AWatchedKeyActsAsItIsPressed)
{
    pc_test::Machine m;
    pc::Toolbox tb(*m.pc);
    constexpr std::uint8_t kCtrlAlt = pc::key_flag::kCtrl | pc::key_flag::kAlt;
    int seen = 0;
    tb.watch_key(0x2D, kCtrlAlt, [&seen] { ++seen; });
    pc::Keyboard& kb = m.pc->keyboard();
    // The scan code is the high byte of the key word, so 2D00h matches the watched 2Dh.
    kb.press(0x2D00, kCtrlAlt);
    kb.press(0x2D00, pc::key_flag::kAlt);
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(kb.pending(), (std::vector<std::uint16_t>{0x2D00}));

    tb.watch_key(0x2D, kCtrlAlt, [&m] { m.pc->dos().terminate(0); });
    EXPECT_THROW(kb.press(0x2D00, kCtrlAlt), pc::ProgramExit);
    // Still only the Alt key press from before: the exception left press() without the watched key
    // being stored.
    EXPECT_EQ(kb.count(), 1u);
    // An empty action ends the watch, so the same press now goes into the buffer as the second
    // key.
    tb.watch_key(0x2D, kCtrlAlt, {});
    kb.press(0x2D00, kCtrlAlt);
    EXPECT_EQ(kb.count(), 2u);
}
