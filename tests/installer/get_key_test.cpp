// GetKey: keys from the BIOS buffer, the national Alt keys, the mouse rules,
// the lock states, the repeated key, the date watch, the time slice under a
// multitasker and Ctrl+Alt+X.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/input/get_key.h"
#include "pc/bios/console.h"
#include "pc/bios/mouse.h"
#include "program_fixture.h"

namespace {

using installer::extended_key;
using installer::GetKey;
using installer::KeyCall;
using test_installer::KeyMachine;
namespace scan = test_installer::scan;

// A poll that finds no key still reports the lock states, so callers can show them while idle.
TEST(GetKey, WithoutAKeyReturnsAtOnceWithNothing)
{
    KeyMachine m;
    m.pc.keyboard().toggle(pc::key_flag::kCapsLock | pc::key_flag::kScrollLock);
    const installer::KeyInput none = GetKey();
    EXPECT_EQ(none.key, "");
    EXPECT_EQ(none.code, 0);
    EXPECT_TRUE(none.caps);
    EXPECT_TRUE(none.scroll);
    EXPECT_FALSE(none.insert);
    EXPECT_FALSE(none.num);
}

// Three keys wait in the buffer at once and come out in the order pressed. A key pressed without a
// character arrives as an extended key, and its code is the scan code, 0x3B = 59 for F1.
TEST(GetKey, GivesCharactersAndExtendedKeysAndRepeatsTheLastWithoutPolling)
{
    KeyMachine m;
    m.press(0x1E, 'a');
    m.press(0x3B); // F1
    m.press(0x52); // Ins, which also turns the insert state on
    const installer::KeyInput a = GetKey();
    EXPECT_EQ(a.key, "a");
    EXPECT_EQ(a.code, 0x1E);
    const installer::KeyInput f1 = GetKey();
    EXPECT_EQ(f1.key, extended_key(scan::kF1));
    EXPECT_EQ(f1.code, 59);
    const installer::KeyInput ins = GetKey();
    EXPECT_EQ(ins.key, extended_key(scan::kIns));
    EXPECT_TRUE(ins.insert);

    // The 's' is there to be left alone: repeat_last must answer Ins again from memory, and the
    // count of 1 shows that it took nothing from the buffer.
    m.press(0x1F, 's');
    EXPECT_EQ(GetKey(KeyCall::repeat_last).key, extended_key(scan::kIns));
    EXPECT_EQ(m.pc.keyboard().count(), 1u);
    EXPECT_EQ(GetKey().key, "s");
    EXPECT_EQ(GetKey().key, "");
    EXPECT_EQ(GetKey(KeyCall::repeat_last).key, "s"); // an empty poll is not remembered
}

// The keyboard file swaps the places of Alt+Z and Alt+X: its eighth
// character (the place of Alt+X) is the scan code of Z.
TEST(GetKey, NationalAltKeysMapOntoTheStandardOnesAndTheirStandardCodesDrop)
{
    // Each character is a scan code, and its position links the two lists: a pressed code found at
    // some place in the file becomes the standard code at that place. With the swapped file, Alt+Z
    // (44) is found at index 7, where the standard list has 45, so it arrives as Alt+X.
    const std::string standard = {18, 20, 23, 46, 47, 50, 44, 45, 30, 31, 32, 33};
    std::string swapped = standard;
    swapped[6] = 45;
    swapped[7] = 44;
    // Only eight places, the last holding 16 instead of 45. Alt+X is therefore a standard code
    // within the file's length that no national key keeps, and it is dropped. Alt+A (30) stands at
    // index 8 of the standard list, past the end of this file, and passes unchanged.
    const std::string short_layout = {18, 20, 23, 46, 47, 50, 44, 16};
    struct Case {
        const char* name;
        std::string file; // empty: no keyboard file
        int scan;
        std::string key; // "" when dropped
    };
    const std::vector<Case> cases = {
        {"standard layout passes Alt+X", "", scan::kAltX, extended_key(scan::kAltX)},
        {"national Alt+Z becomes Alt+X", swapped, scan::kAltZ, extended_key(scan::kAltX)},
        {"national Alt+X becomes Alt+Z", swapped, scan::kAltX, extended_key(scan::kAltZ)},
        {"a short layout drops a standard code it moves", short_layout, scan::kAltX, ""},
        {"a short layout passes codes past its end", short_layout, scan::kAltA, extended_key(scan::kAltA)},
        {"keys above 58 are never mapped", swapped, scan::kF1, extended_key(scan::kF1)},
        {"a layout past 12 codes is cut", standard + std::string {59}, scan::kF1, extended_key(scan::kF1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyMachine m;
        if (!c.file.empty())
            m.keyboard_layout(c.file);
        m.press(c.scan);
        const installer::KeyInput got = GetKey();
        EXPECT_EQ(got.key, c.key);
        // The second byte of an extended key is its scan code, so the code must be the one after
        // mapping, not the one pressed: 45 for a mapped Alt+Z. A dropped key reports 0, like an
        // empty poll.
        EXPECT_EQ(got.code, c.key.empty() ? 0 : static_cast<unsigned char>(c.key[1]));
    }
}

TEST(GetKey, KeepsBothAltKeyListsFramedInTheCommonData)
{
    // Fourteen codes, of which the last two must fall away. The seventh and eighth are swapped so
    // that the two lists differ and cannot be mistaken for each other.
    std::string file = {18, 20, 23, 46, 47, 50, 45, 44, 30, 31, 32, 33, 59, 60};
    KeyMachine m;
    m.keyboard_layout(file);
    EXPECT_EQ(m.program.common().text(60), "|" + file.substr(0, 12) + "|");
    const std::string standard = {18, 20, 23, 46, 47, 50, 44, 45, 30, 31, 32, 33};
    EXPECT_EQ(m.program.common().text(61), "|" + standard + "|");
}

TEST(GetKey, MouseButtonsAndThePointerGiveKeys)
{
    // The values are mask bits, so left | right is 3, both buttons in one click.
    enum : int { left = 1, right = 2, middle = 4 };
    struct Case {
        const char* name;
        int buttons, mode, sensitivity;
        int clicks; // mask of buttons clicked
        int row, column;
        std::string key;
        bool recentred;
    };
    const std::string enter = "\r", esc = "\x1B";
    // The centre is row 12, column 40, and the pointer must be further from it than the
    // sensitivity: with 2, row 14 and column 42 give nothing, while row 20 is 8 away and gives
    // Down. A button goes before the position, as the middle one at row 20 shows, and F1 leaves
    // the pointer where it was.
    const std::vector<Case> cases = {
        {"left in mode 0 is Enter", 3, 0, 0, left, 12, 40, enter, true},
        {"right in mode 0 is Esc", 3, 0, 0, right, 12, 40, esc, true},
        {"left in mode 1 is Esc", 3, 1, 0, left, 12, 40, esc, true},
        {"right in mode 1 is Enter", 2, 1, 0, right, 12, 40, enter, true},
        {"one button of two, let go, is a click", 2, 0, 0, left, 12, 40, enter, true},
        {"both buttons of two are F1", 2, 0, 0, left | right, 12, 40, extended_key(scan::kF1), false},
        {"the middle button of three is F1", 3, 0, 0, middle, 20, 40, extended_key(scan::kF1), false},
        {"well below the centre is Down", 3, 0, 2, 0, 20, 40, extended_key(scan::kDown), true},
        {"above the centre is Up", 3, 0, 2, 0, 5, 40, extended_key(scan::kUp), true},
        {"right of the centre is Right", 3, 0, 2, 0, 12, 60, extended_key(scan::kRight), true},
        {"left of the centre is Left", 3, 0, 2, 0, 12, 20, extended_key(scan::kLeft), true},
        {"down wins over right", 3, 0, 2, 0, 20, 60, extended_key(scan::kDown), true},
        {"within the sensitivity is nothing", 3, 0, 2, 0, 14, 42, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyMachine m([&](pc::Config& config) { config.mouse_buttons = c.buttons; });
        m.program.screen().MouseMode = c.mode;
        m.program.screen().MouseSensitivity = c.sensitivity;
        pc::Mouse& mouse = m.pc.mouse();
        mouse.move_to_cell(c.row, c.column);
        if (c.clicks)
            mouse.click(c.clicks);
        EXPECT_EQ(GetKey().key, c.key);
        const bool centred = mouse.row() == 12 && mouse.column() == 40;
        // A pointer that began at the centre is there afterwards in either case, so the flag
        // decides only for the cases that start elsewhere.
        EXPECT_EQ(centred, c.recentred || (c.row == 12 && c.column == 40));
    }
}

// At row 24, column 80 the pointer alone would give Down. The waiting key wins, and the pointer
// goes back to the centre so that its old offset cannot become a key on the next call.
TEST(GetKey, AKeyboardKeyRecentresThePointerAndIsNotOverriddenByIt)
{
    KeyMachine m([](pc::Config& config) { config.mouse_buttons = 2; });
    m.program.screen().MouseSensitivity = 1;
    m.pc.mouse().move_to_cell(24, 80);
    m.press(0x1E, 'a');
    EXPECT_EQ(GetKey().key, "a");
    EXPECT_EQ(m.pc.mouse().row(), 12);
    EXPECT_EQ(m.pc.mouse().column(), 40);
}

TEST(GetKey, WithoutAMouseSettingTheMouseIsLeftAlone)
{
    KeyMachine m([](pc::Config& config) { config.mouse_buttons = 2; });
    // The driver still has its two buttons; only the program's setting says there is no mouse.
    // Neither the click nor the distance may then give a key, and the pointer must not be
    // recentred.
    m.program.screen().MouseButtons = 0;
    m.pc.mouse().move_to_cell(24, 80);
    m.pc.mouse().click(1);
    EXPECT_EQ(GetKey().key, "");
    EXPECT_EQ(m.pc.mouse().row(), 24);
}

TEST(GetKey, CtrlAltXClearsTheScreenAndEnds)
{
    KeyMachine m;
    m.pc.console().print("busy");
    // It ends the program as it is pressed, before any GetKey reads it.
    const std::optional<pc::ProgramExit> end =
        test_installer::ended_by([&m] { m.press(45, 0, pc::key_flag::kCtrl | pc::key_flag::kAlt); });
    // Without an exit there is nothing to look into, so the test has to stop here before end is
    // dereferenced.
    ASSERT_TRUE(end);
    EXPECT_EQ(end->kind, pc::ProgramExit::Kind::terminate);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(m.pc.console().char_at(1, 1), ' ');

    // A second machine, since the program on the first has ended. Here Ctrl is not held, and the
    // same scan code is an ordinary extended key.
    KeyMachine plain; // Alt+X alone is a key
    plain.press(45, 0, pc::key_flag::kAlt);
    EXPECT_EQ(GetKey().key, extended_key(scan::kAltX));
}

TEST(GetKey, ANewDayShowsInTheHeaderWithinTwentyCalls)
{
    KeyMachine m;
    test_installer::StandInDriver driver(m.pc);
    driver.keep(0xFC, 0xB800);
    // One call on the old day, so that the change of date happens between polls, as it would at
    // midnight.
    GetKey();
    m.now += std::chrono::hours(24);
    // The date need not be looked at on each call; the new day may show after any of these twenty,
    // but no later.
    for (int i = 0; i < 20; ++i)
        GetKey();
    EXPECT_EQ(m.program.common().text(5), "3-6-1991");
    std::string header;
    // Ten columns hold the eight characters of the date and a space on each side.
    for (int column = 1; column <= 10; ++column)
        header += static_cast<char>(m.pc.console().char_at(1, column));
    EXPECT_EQ(header, " 3-6-1991 ");
}

// The multitasker is present in all three cases. The CGA case shows that this is not enough: the
// video setting must name it too, and a waiting key keeps the time slice.
TEST(GetKey, GivesUpTheTimeSliceOnlyWhenIdleUnderTheNamedMultitasker)
{
    using installer::VideoKind;
    struct Case {
        const char* name;
        VideoKind video;
        bool key;
        int pauses;
    };
    for (const Case& c : {Case {"DESQ", VideoKind::desq, false, 1}, Case {"DESQ with a key", VideoKind::desq, true, 0},
                          Case {"CGA", VideoKind::cga, false, 0}}) {
        SCOPED_TRACE(c.name);
        KeyMachine m([](pc::Config& config) { config.multitasker = pc::MultitaskerKind::desqview; });
        m.program.screen().VideoType = c.video;
        int pauses = 0;
        // INT 15h with AX = 1000h is the call that gives up the time slice. The comparison adds 1
        // for it and 0 for other uses of the interrupt. The spy has to be in place before GetKey
        // runs, or the pause would go uncounted.
        test_installer::InterruptSpy spy(m.pc, 0x15, [&](const pc::Regs& in, const pc::Regs&) { pauses += in.ax == 0x1000; });
        if (c.key)
            m.press(0x1E, 'a');
        GetKey();
        EXPECT_EQ(pauses, c.pauses);
    }
}

} // namespace
