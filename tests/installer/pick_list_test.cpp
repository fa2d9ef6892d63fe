// Tests of the pick lists: where the box goes, the picture of the list
// with its bar and scroll markers, paging, sideways scrolling, the
// type-ahead search over the sorted order, Esc and Enter, and the keys the
// list hands on (help, notifications, hot keys).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "installer/lists/pick_list.h"
#include "installer/screen/box_record.h"
#include "installer/screen/boxes.h"
#include "pc/bios/console.h"
#include "pc/toolbox.h"
#include "program_fixture.h"

namespace {

using installer::PickList;
using installer::PickResult;
using test_installer::ListScreen;
using namespace test_installer::key;

// Each entry is seven characters plus a comma, so entry i starts at offset 8 * (i - 1); the paging
// test cuts its expected text out by that rule. The leading zero keeps entries below 10 as wide as
// the rest, and the rule holds up to n = 99.
std::string numbered(int n)
{
    std::string items;
    for (int i = 1; i <= n; ++i)
        items += (i > 1 ? "," : "") + std::string("Item ") + (i < 10 ? "0" : "") + std::to_string(i);
    return items;
}

// PickList in a new box that stays open, so its place can be read back.
struct Opened {
    // The result's index is the entry's position in the given list, counted from 1, and its top is
    // the entry shown on the window's first row.
    PickResult result;
    test_installer::Corners inside;
};

// Keys must be queued before this is called, because PickList returns when a key ends the list. No
// closing is asked for, so the box's record can still be loaded afterwards.
Opened pick_in_new_box(const std::string& items, int row, int col, int selected = 0, int top = 0)
{
    // Zero asks PickList for a box of its own, whose handle it stores here.
    int handle = 0;
    Opened o;
    o.result = PickList(items, handle, {.separator = ",", .selected = selected, .top = top, .row = row, .column = col});
    // If no record loads, the corners stay all zero, which matches none of the expected places.
    const auto record = installer::BoxRecord::load(handle);
    if (record) {
        const installer::CellRect r = record->inside();
        o.inside = {r.top, r.left, r.bottom, r.right};
    }
    return o;
}

struct PlaceCase {
    const char* name;
    int entries, row, col;
    test_installer::Corners inside;
};

// A centred list takes as many rows as it has entries, but at most the 22 from row 2 to row 23. A
// list at a given row keeps that row and loses rows at the bottom instead: 6 entries from row 20
// get rows 20 to 23.
TEST(PickList, PlacesItsBox)
{
    // Entries "Item nn" are 7 wide, so the inside is 9 columns.
    const std::vector<PlaceCase> cases {
        {"centred, clamped to rows 2 to 23", 30, installer::kCentredListRow, 0, {2, 36, 23, 44}},
        {"centred, 5 entries round to the even row", 5, installer::kCentredListRow, 0, {10, 36, 14, 44}},
        {"centred, 4 entries", 4, installer::kCentredListRow, 0, {11, 36, 14, 44}},
        {"at a row and column", 3, 5, 10, {5, 10, 7, 18}},
        {"at a row, centred sideways", 3, 5, installer::kCentredColumn, {5, 36, 7, 44}},
        {"at the cursor", 2, 0, 0, {8, 22, 9, 30}},
        {"bottom clamped to row 23", 6, 20, 10, {20, 10, 23, 18}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListScreen s;
        // This place matters to the case with row and column 0, whose inside starts on the
        // cursor's row, 8, and two columns to its right, at 22.
        s.pc.console().locate(8, 20);
        s.keys({kEsc});
        const Opened o = pick_in_new_box(numbered(c.entries), c.row, c.col);
        EXPECT_EQ(o.inside, c.inside);
        // With row 999 the eight cells in columns 3 to 10 of the bottom line stay blank; a list
        // placed by row or by the cursor shows the help label there.
        const bool status_line = c.row != 999;
        EXPECT_EQ(s.text(25, 25, 3, 10)[0], status_line ? " F1 Help" : "        ");
    }
}

// The window has three rows for five entries, so the third Down has to scroll. The pictures are
// queued between the keys and are taken while the list waits, which is why they are declared
// before the call and read after it.
TEST(PickList, DrawsTheEntriesWithBarAndMarkers)
{
    ListScreen s;
    int handle = s.open({5, 10, 7, 20}, "Fruit");
    ListScreen::Picture first, moved;
    s.picture(first, 4, 9, 9, 24);
    s.keys({kDown, kDown, kDown});
    s.picture(moved, 4, 9, 9, 24);
    ListScreen::Picture back;
    // Two of these bring the bar from Cherry up to Banana on the window's first row; the third
    // scrolls Apple back in.
    s.keys({kUp, kUp, kUp});
    s.picture(back, 4, 9, 9, 24);
    s.keys({kDown, kDown, kDown, kEnter});
    const PickResult r =
        PickList("Apple,Banana,Brown,Cherry,Date", handle, {.close_box = true, .row = 5, .column = 10});

    // The arrow on the bottom right corner means that entries follow below the window. Nothing
    // lies above yet, so the top right corner is still the frame's own.
    EXPECT_EQ(first.text, (std::vector<std::string> {
                              "╔[Fruit]════╗   ",
                              "║ Apple     ║   ",
                              "║ Banana    ║   ",
                              "║ Brown     ║   ",
                              "╚═══════════▼   ",
                              "                ",
                          }));
    // N is the box, B the bar, s the shadow and a dot the bare screen. The bar fills the whole
    // inside width, blanks included, and the shadow lies two columns to the right of the box and
    // one row below it.
    EXPECT_EQ(first.attributes, (std::vector<std::string> {
                                    "NNNNNNNNNNNNN...",
                                    "NBBBBBBBBBBBNss.",
                                    "NNNNNNNNNNNNNss.",
                                    "NNNNNNNNNNNNNss.",
                                    "NNNNNNNNNNNNNss.",
                                    "..sssssssssssss.",
                                }));
    EXPECT_EQ(moved.text, (std::vector<std::string> {
                              "╔[Fruit]════▲   ",
                              "║ Banana    ║   ",
                              "║ Brown     ║   ",
                              "║ Cherry    ║   ",
                              "╚═══════════▼   ",
                              "                ",
                          }));
    // Element 3 is screen row 7, the window's last row, where the bar stays while the entries move
    // up beneath it.
    EXPECT_EQ(moved.attributes[3], "NBBBBBBBBBBBNss.");
    EXPECT_EQ(back.text, first.text);
    EXPECT_EQ(back.attributes, first.attributes);
    EXPECT_EQ(r.text, "Cherry");
    EXPECT_EQ(r.index, 4);
    // Cherry is entry 4 on the third window row, so the first row shows entry 4 - 2 = 2.
    EXPECT_EQ(r.top, 2);
    // Closing the box also clears the caller's handle.
    EXPECT_EQ(handle, 0);
}

struct KeysCase {
    const char* name;
    int selected, top;
    std::vector<std::uint16_t> keys;
    int index, first_row;
};

// A page is the window's 22 rows: from entry 1 PgDn goes to 1 + 22 = 23 and makes that the first
// row, although just 8 entries are left to show. Ctrl-End instead fills the window, so its first
// row is 30 - 22 + 1 = 9. A starting entry keeps the given top if it lies in that window: 12 is
// within 5 to 26, while 3 is above it.
TEST(PickList, PagesThroughALongList)
{
    // 30 entries centred: the window shows 22 of them.
    const std::vector<KeysCase> cases {
        {"page down", 0, 0, {kPgDn, kEnter}, 23, 23},
        {"page down past the end puts the bar on the last entry", 0, 0, {kPgDn, kPgDn, kEnter}, 30, 23},
        {"page up from the second page", 0, 0, {kPgDn, kDown, kPgUp, kEnter}, 2, 1},
        {"page up near the top goes to the first entry", 3, 2, {kPgUp, kEnter}, 1, 1},
        {"ctrl-end", 0, 0, {kCtrlEnd, kEnter}, 30, 9},
        {"ctrl-home after ctrl-end", 0, 0, {kCtrlEnd, kCtrlHome, kEnter}, 1, 1},
        {"up from the last entry", 0, 0, {kCtrlEnd, kUp, kEnter}, 29, 9},
        {"down on the last entry stays", 0, 0, {kCtrlEnd, kDown, kEnter}, 30, 9},
        {"up on the first entry stays", 0, 0, {kUp, kEnter}, 1, 1},
        {"a selected entry below the window starts it", 25, 0, {kEnter}, 25, 25},
        {"a selected entry within the window from top", 12, 5, {kEnter}, 12, 5},
        {"a selected entry above top resets top", 3, 5, {kEnter}, 3, 1},
        {"a selected entry past the end is the first", 40, 0, {kEnter}, 1, 1},
    };
    for (const KeysCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListScreen s;
        for (std::uint16_t k : c.keys)
            s.keys({k});
        const Opened o = pick_in_new_box(numbered(30), 999, 0, c.selected, c.top);
        EXPECT_EQ(o.result.index, c.index);
        EXPECT_EQ(o.result.top, c.first_row);
        // Entry 23, for example, is cut out at offset 8 * 22 = 176.
        EXPECT_EQ(o.result.text, numbered(30).substr(static_cast<std::size_t>(8 * (c.index - 1)), 7));
    }
}

// The first 21 keys take the bar from entry 1 to entry 22 on the last row; the 22nd scrolls by a
// single entry, which leaves entry 2 on top.
TEST(PickList, DownWalksPastTheWindowOneEntryAtATime)
{
    ListScreen s;
    for (int i = 0; i < 22; ++i)
        s.keys({kDown});
    s.keys({kEnter});
    const Opened o = pick_in_new_box(numbered(30), 999, 0);
    EXPECT_EQ(o.result.index, 23);
    EXPECT_EQ(o.result.top, 2);
}

// The first column shown runs from 0 to 30 - 10 = 20. Right goes 0, 8, 16 and then 20 instead of
// 24; Left from the end goes to 20 - 8 = 12, which is the letter m.
TEST(PickList, ScrollsWideEntriesSideways)
{
    // Inside 12 columns wide: 10 characters of each 30-character entry show.
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys;
        std::string row, bottom;
    };
    // The line character takes several bytes in UTF-8, so a string of repeated single chars cannot
    // build it.
    const std::string lines = test_installer::repeat("═", 11);
    const std::string more = "╚" + lines + "►╝";
    // The left arrow replaces the corner itself, while the right arrow stands just before its
    // corner, which is where the marker for entries below goes.
    const std::string back = "◄" + lines + "═╝", both = "◄" + lines + "►╝";
    const std::vector<Case> cases {
        {"start", {}, "║ abcdefghij ║", more},
        {"right by 8", {kRight}, "║ ijklmnopqr ║", both},
        {"right stops at the last column", {kRight, kRight, kRight, kRight}, "║ uvwxyz0123 ║", back},
        {"end shows the last columns", {kEnd}, "║ uvwxyz0123 ║", back},
        {"left by 8", {kEnd, kLeft}, "║ mnopqrstuv ║", both},
        {"left stops at the first column", {kRight, kLeft, kLeft}, "║ abcdefghij ║", more},
        {"home returns", {kEnd, kHome}, "║ abcdefghij ║", more},
        {"ctrl-home returns too", {kEnd, kCtrlHome}, "║ abcdefghij ║", more},
    };
    const std::string wide = "abcdefghijklmnopqrstuvwxyz0123";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListScreen s;
        int handle = s.open({5, 10, 6, 21}, "");
        for (std::uint16_t k : c.keys)
            s.keys({k});
        ListScreen::Picture p;
        s.picture(p, 5, 7, 9, 22);
        s.keys({kEsc});
        // Two entries fill the two rows exactly, so no up or down marker disturbs the expected
        // frame.
        PickList(wide + "," + wide, handle, {});
        EXPECT_EQ(p.text[0], c.row);
        EXPECT_EQ(p.text[2], c.bottom);
    }
}

TEST(PickList, NarrowEntriesDoNotScrollSideways)
{
    ListScreen s;
    ListScreen::Picture p;
    // Both keys come before the picture, so a sideways move would show in it.
    s.keys({kEnd, kRight});
    s.picture(p, 11, 14, 37, 43);
    s.keys({kEnter});
    pick_in_new_box("Yes,No", 999, 0);
    EXPECT_EQ(p.text[1], "║ Yes ║");
    EXPECT_EQ(p.text[3], "╚═════╝");
}

// A tab moves on to the next multiple of eight: in the first entry b follows column 8 and makes it
// 9 wide, in the second c follows column 16 and makes it 17. The box adds one blank on each side.
TEST(PickList, ExpandsTabsToMultiplesOfEight)
{
    ListScreen s;
    ListScreen::Picture p;
    s.picture(p, 11, 12, 31, 51);
    s.keys({kEnter});
    // Shown 9 and 17 wide: the box's inside is 19 columns.
    const Opened o = pick_in_new_box("a\tb,abcdefghij\tc", 999, 0);
    EXPECT_EQ(p.text[0], "╔" + test_installer::repeat("═", 19) + "╗");
    EXPECT_EQ(p.text[1], "║ a       b" + std::string(9, ' ') + "║");
    // The tab is expanded for the screen alone; the caller gets the entry as it was passed.
    EXPECT_EQ(o.result.text, "a\tb");
}

struct TypeCase {
    const char* name;
    int style; // common data field 21
    std::vector<std::uint16_t> keys;
    std::string text;
    int index;
};

// Each letter lengthens a prefix, and the bar goes to the first entry in sorted order that begins
// with it, whatever its case. Up and Down still follow the given order, and the index returned
// counts in that order too: Banana is second when sorted but gives 4.
TEST(PickList, TypeAheadFollowsTheSortedOrder)
{
    // Sorted: apple (3), Banana (4), Brown (2), cherry (1), Cider (5).
    const std::string items = "cherry,Brown,apple,Banana,Cider";
    const std::vector<TypeCase> cases {
        {"B finds Banana", 2, {ch('B'), kEnter}, "Banana", 4},
        {"BR goes on to Brown", 2, {ch('B'), ch('R'), kEnter}, "Brown", 2},
        {"letters are upper-cased", 2, {ch('b'), ch('r'), kEnter}, "Brown", 2},
        {"a letter that matches nothing is dropped", 2, {ch('B'), ch('Q'), ch('R'), kEnter}, "Brown", 2},
        {"a first letter that matches nothing leaves the bar", 2, {kDown, ch('Z'), kEnter}, "Brown", 2},
        {"backspace goes back to the first of the shorter prefix", 2,
         {ch('B'), ch('R'), kBackspace, kEnter}, "Banana", 4},
        {"backspace of the only letter leaves the bar", 2, {ch('B'), kBackspace, kEnter}, "Banana", 4},
        {"backspace without letters leaves the bar", 2, {kDown, kBackspace, kEnter}, "Brown", 2},
        {"a cursor key clears the prefix", 2, {ch('B'), ch('R'), kUp, ch('C'), kEnter}, "cherry", 1},
        {"sideways keys keep the prefix", 2, {ch('C'), kHome, ch('I'), kEnter}, "Cider", 5},
        {"style 1: B has two candidates", 1, {ch('B'), kEnter}, "Banana", 4},
        {"style 1: BR selects Brown at once", 1, {ch('B'), ch('R')}, "Brown", 2},
        {"style 1: A selects apple at once", 1, {ch('a')}, "apple", 3},
        {"style 1: the last of the sorted order", 1, {ch('C'), ch('I')}, "Cider", 5},
    };
    for (const TypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListScreen s;
        // The style has to be in the common data before the list runs.
        s.program.common().put_number(21, static_cast<std::int16_t>(c.style));
        for (std::uint16_t k : c.keys)
            s.keys({k});
        const Opened o = pick_in_new_box(items, 999, 0);
        EXPECT_EQ(o.result.text, c.text);
        EXPECT_EQ(o.result.index, c.index);
    }
}

// H is entry 8, so the window starts at entry 7 and its neighbours show on both sides. The typed
// letter appears upper-cased in the bottom frame, in the bar's colours.
TEST(PickList, TypeAheadShowsAnEntryOutsideTheWindowOnItsSecondRow)
{
    ListScreen s;
    s.program.common().put_number(21, 1);
    int handle = s.open({5, 10, 7, 20}, "");
    ListScreen::Picture p;
    s.keys({ch('h')});
    s.picture(p, 4, 8, 9, 22);
    s.keys({kEnter});
    const PickResult r = PickList("a,b,c,d,e,f,g,h,i,j", handle, {.close_box = true});
    // The only entry beginning with H was not in the window: it is shown,
    // and not chosen on that key.
    EXPECT_EQ(p.text, (std::vector<std::string> {
                          "╔═══════════▲ ",
                          "║ g         ║ ",
                          "║ h         ║ ",
                          "║ i         ║ ",
                          "╚═H═════════▼ ",
                      }));
    EXPECT_EQ(p.attributes[4], "NNBNNNNNNNNNNs");
    EXPECT_EQ(r.text, "h");
    EXPECT_EQ(r.top, 7);
}

// With no second row to use, the found entry itself becomes the first row, so top is 4 and not 3.
TEST(PickList, TypeAheadInAWindowOfOneRowShowsTheEntryOnIt)
{
    ListScreen s;
    int handle = s.open({5, 10, 5, 20}, "");
    ListScreen::Picture p;
    s.keys({ch('d')});
    s.picture(p, 5, 6, 9, 21);
    s.keys({kEnter});
    const PickResult r = PickList("a,b,c,d,e", handle, {.close_box = true});
    EXPECT_EQ(p.text, (std::vector<std::string> {"║ d         ║", "╚═D═════════▼"}));
    EXPECT_EQ(p.attributes, (std::vector<std::string> {"NBBBBBBBBBBBN", "NNBNNNNNNNNNN"}));
    EXPECT_EQ(r.text, "d");
    EXPECT_EQ(r.top, 4);
}

// These keys are in the BIOS buffer before the list starts, unlike those of the key feed. The bar
// goes from apple to Banana, stays there for B, goes to Brown for BR and back up to Banana.
TEST(PickList, KeysTypedBeforeTheListOpensAreTakenInOrder)
{
    ListScreen s;
    s.buffer({kDown, ch('B'), ch('R'), kUp, kEnter});
    const Opened o = pick_in_new_box("apple,Banana,Brown,cherry", 999, 0);
    EXPECT_EQ(o.result.text, "Banana");
    // An empty buffer shows that no key was left for whatever runs next.
    EXPECT_TRUE(s.pc.keyboard().empty());
}

// Esc is told from a choice by the text X, yet the index still names the entry under the bar. An
// empty list gives index 0, while an empty first entry gives the same empty text with index 1.
TEST(PickList, EndsWithEnterOrEsc)
{
    struct Case {
        const char* name;
        std::string items;
        std::vector<std::uint16_t> keys;
        std::string text;
        int index;
    };
    // The two ignored codes carry the control characters 9 and 10 in their low bytes; neither may
    // move the bar or end the list.
    const std::vector<Case> cases {
        {"Enter gives the entry without its blanks", "One,  Two  ,Three", {kDown, kEnter}, "Two", 2},
        {"+ is Enter", "One,Two", {kDown, ch('+')}, "Two", 2},
        {"Esc gives X with the highlighted entry", "One,Two,Three", {kDown, kDown, kEsc}, "X", 3},
        {"a leading comma gives an empty first entry", ",A,B", {kEnter}, "", 1},
        {"a trailing comma adds no entry", "A,B,", {kCtrlEnd, kEnter}, "B", 2},
        {"other control keys are ignored", "A,B", {0x0F09, 0x1C0A, kDown, kEnter}, "B", 2},
        {"an empty list", "", {kDown, ch('A'), kEnter}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListScreen s;
        for (std::uint16_t k : c.keys)
            s.keys({k});
        const Opened o = pick_in_new_box(c.items, 999, 0);
        EXPECT_EQ(o.result.text, c.text);
        EXPECT_EQ(o.result.index, c.index);
    }
}

TEST(PickList, ClosesItsBoxAndLeavesTheScreenAsItWas)
{
    ListScreen s;
    s.fill_pattern();
    // The copy is taken after the pattern is drawn and before the box opens. It holds 80 * 25
    // cells of two bytes, so a wrong attribute shows as well as a wrong character.
    const std::string before = s.memory();
    s.keys({kDown, ch('B'), kEnter});
    const PickResult r = installer::AskChoice("Apple,Banana", ",", "Title", 0, 0);
    EXPECT_EQ(r.text, "Banana");
    EXPECT_EQ(s.memory(), before);
    EXPECT_EQ(s.program.common().number(46), 0);
}

TEST(PickList, MarksItselfActiveWhileItRuns)
{
    ListScreen s;
    // Starting at -1 makes a step that never ran fail the test.
    int during = -1;
    // The step runs when the list looks for a key, so it reads the field in the middle of
    // PickList.
    s.feed.steps.push_back({0, [&] { during = s.program.common().number(43); }});
    s.keys({kEnter});
    pick_in_new_box("A,B", 999, 0);
    EXPECT_EQ(during, 1);
    EXPECT_EQ(s.program.common().number(43), 0);
}

TEST(PickList, ShowsANotificationAndGoesOn)
{
    ListScreen s;
    s.program.common().put_number(48, 1);
    // This gives the list a look that finds no key, with the notification already waiting, before
    // Down and Enter arrive.
    s.no_key();
    s.keys({kDown, kEnter});
    const Opened o = pick_in_new_box("A,B", 999, 0);
    EXPECT_EQ(o.result.text, "B");
    EXPECT_EQ(s.program.common().number(48), 0);
    EXPECT_EQ(s.program.common().text(7), "Text arrived");
    // The twelve characters of the notice end in column 79 of the top line.
    EXPECT_EQ(s.text(1, 1, 68, 79)[0], "Text arrived");
}

// Esc here leaves the help and not the list. The bar must still be on B after both the help and
// the hot key.
TEST(PickList, HelpAndHotKeysGoOnWithTheSameEntry)
{
    ListScreen s;
    // F1 shows the help, which Esc leaves.
    s.keys({kDown, kF1, kEsc, kF5, kEnter});
    const Opened o = pick_in_new_box("A,B,C", 999, 0);
    EXPECT_EQ(o.result.text, "B");
}

// The flag is set from the start, but Down still moves the bar; the list ends after F5, as if by
// Esc, with the highlighted entry's index.
TEST(PickList, AnAbortAfterAHotKeyEndsTheList)
{
    ListScreen s;
    s.program.common().put_number(47, 1);
    s.keys({kDown, kF5});
    const Opened o = pick_in_new_box("A,B,C", 999, 0);
    EXPECT_EQ(o.result.text, "X");
    EXPECT_EQ(o.result.index, 2);
}

TEST(PickList, TurnsTheClockOffWhileItsBoxReachesTheHeaderLine)
{
    ListScreen s;
    s.program.screen().ClockFlag = true;
    s.program.toolbox().clock_on();
    // True at first, so that the test fails if the step does not run while the list is open.
    bool running = true;
    s.feed.steps.push_back({0, [&] { running = s.program.toolbox().clock_running(); }});
    s.keys({kEnter});
    installer::AskChoice(numbered(30), ",", "", 0, 0);
    EXPECT_FALSE(running);
    EXPECT_TRUE(s.program.toolbox().clock_running());
}

TEST(PickList, HasAMultitaskersShadowBufferShownAfterEveryChange)
{
    ListScreen s;
    s.program.screen().VideoType = installer::VideoKind::tview;
    // The screen rows each refresh covers, from the first key on.
    std::set<int> rows;
    bool listening = false;
    // Under such a multitasker, interrupt 10h with AH = FFh reports changed cells: DI is the byte
    // offset of the first and CX the number of cells.
    test_installer::InterruptSpy spy(s.pc, 0x10, [&](const pc::Regs& in, const pc::Regs&) {
        if (!listening || in.ah() != 0xFF)
            return;
        // A cell is two bytes and a row 80 cells: DI = 1600 is cell 800, which is row 800 / 80 + 1
        // = 11.
        for (int cell = in.di / 2; cell < in.di / 2 + in.cx; ++cell)
            rows.insert(cell / 80 + 1);
    });
    // Refreshes made before the list first looks for a key, such as those of opening the box, are
    // left out.
    s.feed.steps.push_back({0, [&] { listening = true; }});
    s.keys({kDown, kEnter});
    pick_in_new_box("A,B,C", 999, 0);
    // The box's inside is rows 12 to 14, its frame rows 11 and 15.
    for (int row = 11; row <= 15; ++row)
        EXPECT_TRUE(rows.count(row)) << row;
}

// The box's own colours are now 0x70, the same as the usual bar, which would not be seen on it.
TEST(PickList, DrawsTheBarGreyOnBlackOverGreyBoxes)
{
    ListScreen s;
    s.program.screen().NormalFore = 0;
    s.program.screen().NormalBack = 7;
    ListScreen::Picture p;
    s.picture(p, 12, 12, 37, 43);
    s.keys({kEnter});
    pick_in_new_box("Yes,No", 999, 0);
    // In this legend B stands for 0x70, here the frame's colour, and the dot for 0x07, here the
    // bar's.
    EXPECT_EQ(p.attributes[0], "B.....B");
    EXPECT_EQ(s.attribute_at(12, 38), 0x70); // the bar's row is put back
}

// No keys are queued, so each call has to return without waiting for one. Handle 9 was never
// opened, and PickList does not open a new box for it as it does for 0.
TEST(ListBar, GivesEscWithoutABox)
{
    ListScreen s;
    EXPECT_EQ(installer::ListBar(0, 1), "\x1b");
    EXPECT_EQ(installer::ListBar(9, 1), "\x1b");
    int handle = 9;
    EXPECT_EQ(PickList("A,B", handle, {.row = 5, .column = 5}).text, "X");
}

TEST(ListBar, AKeyAndANotificationTogetherAreBothTaken)
{
    ListScreen s;
    const int handle = s.open({5, 10, 6, 20}, "");
    s.buffer({ch('a')});
    s.program.common().put_number(48, 1);
    // The key comes first and the notification waits for the next call, so neither is lost.
    EXPECT_EQ(installer::ListBar(handle, 2), "a");
    // The length is given because the string begins with a zero byte, at which a plain literal
    // would end.
    EXPECT_EQ(installer::ListBar(handle, 2), std::string("\0\xff", 2));
    EXPECT_EQ(s.program.common().number(48), 0);
    // Row 2 of a box whose inside starts at row 5 is screen row 6.
    EXPECT_EQ(s.attribute_at(6, 12), 0x1F); // the row's attributes are back
}

} // namespace
