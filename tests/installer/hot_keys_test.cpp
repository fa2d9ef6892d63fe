// Hot keys: what each key does when an input box or a pick list hands it
// over, the keys refused or ignored inside another key's window, and the
// dialogue that was interrupted going on with its own text and strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/hot_keys/hot_key_hooks.h"
#include "installer/hot_keys/key_handoff.h"
#include "installer/input/ask_line.h"
#include "installer/input/get_key.h"
#include "installer/input/input_box.h"
#include "installer/lists/pick_list.h"
#include "installer/program/prompt_stack.h"
#include "installer/shared/common_fields.h"
#include "pc/dos/dos.h"
#include "pc/toolbox.h"
#include "program_fixture.h"

namespace {

using installer::extended_key;
using installer::HandleHotKey;
using installer::PromptString;
using test_installer::ListScreen;
using Rows = std::vector<std::string>;
using namespace test_installer::key;
namespace scan = test_installer::scan;

// What the hooks were given, and prompt string 1 at the time.
struct Handed {
    // All four members take part in the comparison, so an expected entry in a test's table also
    // states that prompt string 1 was empty and which file name the hook saw.
    std::string hook, argument, prompt_1, file_name;
    bool operator==(const Handed&) const = default;
};

// The lists' screen with hooks that write down what the hot keys hand on.
struct HotKeyScreen : ListScreen {
    std::vector<Handed> handed;

    // The hooks are reached through one shared object and capture this screen, so a key may be
    // handled only while the screen exists. A test that needs more than the notes assigns its own
    // function over one of these after building the screen.
    HotKeyScreen()
    {
        installer::HotKeyHooks& hooks = installer::hot_key_hooks();
        hooks.name = [this](const std::string& name) { note("name", name); };
        hooks.line = [this] { note("line", ""); };
        hooks.emulation = [this](const std::string& module) { note("emulation", module); };
        hooks.path = [this](const std::string& path) { note("path", path); };
        hooks.feature = [this](int scan) { note("feature", std::to_string(scan)); };
    }

    void note(const std::string& hook, const std::string& argument)
    {
        // Prompt string 1 and the file name are copied at the moment of the call, because
        // HandleHotKey puts the caller's values back before it returns and a later look would miss
        // what the hook saw.
        handed.push_back({hook, argument, installer::PromptString(1), installer::hot_key_file_name()});
    }
};

// Rows `top` to `bottom` of a picture, as the screen showed them.
Rows rows(const ListScreen::Picture& p, std::size_t from, std::size_t count)
{
    // `from` is an index into the picture, not a screen row: rows(typed, 0, 3) on a picture begun
    // at screen row 2 gives screen rows 2 to 4. Nothing is checked here, so from + count must not
    // exceed the rows in the picture.
    return Rows(p.text.begin() + static_cast<std::ptrdiff_t>(from),
                p.text.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Runs each key directly through HandleHotKey on a fresh screen, and checks the state during the
// hook as well as after it: prompts emptied and the running field at 1 inside, both put back
// outside.
TEST(HotKeys, KeysWithoutAWindowGoToTheirOwnHook)
{
    struct Case {
        const char* name;
        int scan;
        int field_41;
        // An empty list means the hook must not be called at all.
        std::vector<std::string> fed; // the scan codes the feature hook got
    };
    // F5 stands here twice because field 41 decides its fate: with 0 its scan code 63 reaches the
    // hook, with 1 nothing does.
    const std::vector<Case> cases {
        {"Alt-I", scan::kAltI, 0, {"23"}},
        {"Alt-A", scan::kAltA, 0, {"30"}},
        {"Alt-D", scan::kAltD, 0, {"32"}},
        {"Alt-C", scan::kAltC, 0, {"46"}},
        {"F7", scan::kF7, 0, {"65"}},
        {"F8", scan::kF8, 0, {"66"}},
        {"a key with no action of its own (Alt-Q)", scan::kAltQ, 0, {"16"}},
        {"F5", scan::kF5, 0, {"63"}},
        {"F5 while field 41 is set", scan::kF5, 1, {}},
        {"Alt-Z does nothing", scan::kAltZ, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotKeyScreen s;
        s.program.common().put_number(41, static_cast<std::int16_t>(c.field_41));
        // A text that is not empty, so that the emptied string inside the key and the restored one
        // after it can be told apart.
        PromptString(1) = "the caller's prompt";
        int running = 0;
        // Takes the place of the screen's own feature hook but still writes its note. The running
        // field has to be read in here, as it is 0 again once HandleHotKey returns.
        installer::hot_key_hooks().feature = [&](int scan) {
            s.note("feature", std::to_string(scan));
            running = s.program.common().number(installer::field::kHotKeyRunning);
        };
        HandleHotKey(extended_key(c.scan), "INPUTBOX");
        std::vector<std::string> fed;
        for (const Handed& h : s.handed) {
            fed.push_back(h.argument);
            EXPECT_EQ(h.prompt_1, "") << "the key runs with emptied prompt strings";
        }
        EXPECT_EQ(fed, c.fed);
        // For a key that never reaches the hook, `running` keeps its starting 0 and says nothing
        // about the field.
        if (!c.fed.empty()) {
            EXPECT_EQ(running, 1);
        }
        EXPECT_EQ(s.program.common().number(installer::field::kHotKeyRunning), 0);
        EXPECT_EQ(PromptString(1), "the caller's prompt");
    }
}

// The feature hook of Alt-C presses further keys from inside, which nests HandleHotKey calls. One
// outer press therefore leaves 46 (Alt-C) and then 23 (Alt-I) in `order`; the nested Alt-C and the
// refused Alt-A add nothing.
TEST(HotKeys, AKeyPressedWhileItRunsIsIgnoredAndAnotherRunsInsideIt)
{
    HotKeyScreen s;
    std::vector<std::string> order;
    std::vector<int> running;
    installer::hot_key_hooks().feature = [&](int code) {
        order.push_back(std::to_string(code));
        if (code == scan::kAltC) {
            HandleHotKey(extended_key(scan::kAltC), "INPUTBOX"); // itself: nothing
            HandleHotKey(extended_key(scan::kAltI), "INPUTBOX"); // another key: runs
            HandleHotKey(extended_key(scan::kAltA), "INPUTBOX"); // Alt-A: refused with a notice
            // Read after the nested keys have ended, so a nested key that cleared the field on its
            // way out would show up as 0 here.
            running.push_back(s.program.common().number(installer::field::kHotKeyRunning));
        }
    };
    ListScreen::Picture refused;
    // The feed is worked off in order as the program asks for keys. The picture stands before
    // Enter, so it is taken while the notice waits, and Enter then closes the notice.
    s.picture(refused, 10, 10, 1, 80);
    s.keys({kEnter});
    HandleHotKey(extended_key(scan::kAltC), "INPUTBOX");
    EXPECT_EQ(order, (std::vector<std::string> {"46", "23"}));
    EXPECT_NE(refused.text[0].find("Not while another key's window is open."), std::string::npos) << refused.text[0];
    // An empty feed shows that the notice did ask for a key and took the Enter.
    EXPECT_TRUE(s.feed.steps.empty());
    EXPECT_EQ(running, (std::vector<int> {1})) << "the outer key still runs after the inner one ends";
    EXPECT_EQ(s.program.common().number(installer::field::kHotKeyRunning), 0);
    // Both keys are free again afterwards.
    s.keys({kEnter});
    // The second press adds the same two codes, 46 and 23, which makes four entries. Had either
    // key stayed marked as running, its code would be absent.
    HandleHotKey(extended_key(scan::kAltC), "INPUTBOX");
    EXPECT_EQ(order.size(), 4u);
}

// Alt-E in an input box: the name box over it; Alt-E there does nothing,
// Alt-T is refused with a notice; the name typed goes to the name hook, and
// the input box comes back with what was typed before, its prompt and its
// template, and the caller's prompt strings.
TEST(HotKeys, EditNameFromAnInputBoxAndBack)
{
    HotKeyScreen s;
    s.program.screen().ExplodeBoxes = 0;
    // Twenty different texts, so that a string lost, shifted or exchanged during the hot key is
    // noticed in the loop at the end.
    for (int i = 1; i <= 20; ++i)
        PromptString(i) = "outer " + std::to_string(i);
    ListScreen::Picture typed, name_box, same_again, refused, back;
    // The whole dialogue is queued before InputBox is called. Each picture shows the effect of the
    // keys queued before it, so moving a picture or a key changes what the later checks look at.
    s.type("ab");
    s.picture(typed, 2, 4, 1, 80);
    s.keys({kAltE});
    s.picture(name_box, 9, 12, 1, 80);
    s.keys({kAltE});
    s.picture(same_again, 9, 12, 1, 80);
    s.keys({kAltT});
    s.picture(refused, 9, 12, 1, 80);
    // This Enter only closes the notice; the name box below it then takes the file name and the
    // next Enter.
    s.keys({kEnter});
    s.type("c:\\read.me");
    s.keys({kEnter});
    s.picture(back, 2, 12, 1, 80);
    s.keys({kEnter});
    // The template gives a field of six places and turns letters into capitals, so the typed "ab"
    // shows as "AB____" and comes back as "AB". Row 3 is the row of the prompt, with the border on
    // row 2, where the pictures begin.
    const std::string answer = installer::InputBox("Your name?", "(6)u", {.row = 3, .column = 30});

    EXPECT_EQ(answer, "AB");
    const Rows outer = rows(typed, 0, 3);
    EXPECT_EQ(outer, (Rows {
        "                            ╔════════════╗                                      ",
        "                            ║ Your name? ║                                      ",
        "                            ║   AB____   ║                                      ",
    }));
    const std::string u64 = std::string(64, '_');
    // The field's 64 places and a blank on each side make 66 columns inside the border. The prompt
    // has 13 characters, and of the 53 columns left over 27 go to its left and 26 to its right.
    const Rows name_rows {
        "      ╔" + test_installer::repeat("═", 66) + "╗      ",
        "      ║" + std::string(27, ' ') + "File to edit:" + std::string(26, ' ') + "║      ",
        "      ║ " + u64 + " ║      ",
        "      ╚" + test_installer::repeat("═", 66) + "╝      ",
    };
    EXPECT_EQ(name_box.text, name_rows);
    EXPECT_EQ(same_again.text, name_rows) << "Alt-E inside its own box opens nothing";
    // The notice stands over the name box.
    EXPECT_EQ(refused.text[1], "      ║           ║ Not while another key's window is open. ║            ║      ");
    // The box comes back exactly as it was: text, and the attributes of
    // the box, the typed letters and the fill.
    EXPECT_EQ(rows(back, 0, 3), outer);
    EXPECT_EQ(rows(back, 6, 4), Rows(4, std::string(80, ' '))) << "the name box is closed";
    // Index 2 is the row with the field. The text alone would not show a field redrawn in other
    // colours.
    EXPECT_EQ(back.attributes[2].substr(28, 10), typed.attributes[2].substr(28, 10));

    ASSERT_EQ(s.handed.size(), 1u);
    EXPECT_EQ(s.handed[0].hook, "name");
    // The name was typed in small letters and reaches the hook in capitals.
    EXPECT_EQ(s.handed[0].argument, "C:\\READ.ME");
    EXPECT_EQ(s.handed[0].prompt_1, "");
    for (int i = 1; i <= 20; ++i)
        EXPECT_EQ(PromptString(i), "outer " + std::to_string(i));
    EXPECT_EQ(s.program.common().number(installer::field::kHotKeyRunning), 0);
}

// Here the name box is opened with no dialogue under it. Only a usable name reaches the hook; Esc
// and an empty answer end quietly, while a bad name brings up an error box with one beep.
TEST(HotKeys, EditNameAnswers)
{
    struct Case {
        const char* name;
        std::vector<std::uint16_t> keys; // after the name box opens
        std::vector<Handed> handed;
        int beeps; // the error box's
    };
    // A name without a directory is completed from the current one, so "x.t" becomes "C:\X.T". The
    // two failing cases need a second Enter: the first answers the name box, the second closes the
    // error box.
    const std::vector<Case> cases {
        {"a name in the current directory", {ch('x'), ch('.'), ch('t'), kEnter}, {{"name", "C:\\X.T", "", ""}}, 0},
        {"Esc", {ch('x'), kEsc}, {}, 0},
        {"an empty answer", {kEnter}, {}, 0},
        {"a directory that does not exist", {ch('n'), ch('o'), ch('\\'), ch('x'), kEnter, kEnter}, {}, 1},
        {"wildcards", {ch('*'), ch('.'), ch('t'), kEnter, kEnter}, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotKeyScreen s;
        for (std::uint16_t k : c.keys)
            s.keys({k});
        HandleHotKey(extended_key(scan::kAltE), "INPUTBOX");
        EXPECT_EQ(s.handed, c.handed);
        EXPECT_EQ(s.feed.beeps, c.beeps);
        EXPECT_EQ(s.program.common().number(installer::field::kHotKeyRunning), 0);
    }
}

// The key first asks the driver for its port, then for that port's status, and picks the line hook
// or the emulation hook from the two answers. The counted questions prove that it stops as early
// as it can.
TEST(HotKeys, LineKeyAsksTheDriverForTheLine)
{
    struct Case {
        const char* name;
        std::string context;
        std::uint16_t port_answer, status_answer;
        int port_questions;
        std::vector<std::uint16_t> status_ports;
        std::vector<Handed> handed;
    };
    // While the emulation hook runs, the shared file name is EMULATE.SCR instead of the caller's
    // "was"; the line hook sees the caller's name unchanged.
    const Handed emulation {"emulation", "HOTKEYS", "", "EMULATE.SCR"};
    // The port is taken from the low part of the answer: 1202h leads to a status question for port
    // 2. FFFFh as the port answer ends the questions there, and FFFFh as the status means the line
    // is gone; both lead to the emulation hook. In an emulation screen the driver is not asked and
    // no hook is called.
    const std::vector<Case> cases {
        {"a line on port 2", "INPUTBOX", 0x1202, 0x6000, 1, {2}, {{"line", "", "", "was"}}},
        {"no line at all", "PICKLIST", 0xFFFF, 0, 1, {}, {emulation}},
        {"the line gone", "INPUTBOX", 0x0001, 0xFFFF, 1, {1}, {emulation}},
        {"in an emulation screen (the context in lower case)", "emulate screen", 0x0001, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotKeyScreen s;
        s.driver->port_answer = c.port_answer;
        s.driver->status_answer = c.status_answer;
        installer::hot_key_file_name() = "was";
        HandleHotKey(extended_key(scan::kAltT), c.context);
        EXPECT_EQ(s.driver->port_questions, c.port_questions);
        EXPECT_EQ(s.driver->status_ports, c.status_ports);
        EXPECT_EQ(s.handed, c.handed);
        EXPECT_EQ(installer::hot_key_file_name(), "was") << "the shared file name is put back";
    }
}

TEST(HotKeys, MemoryKeyShowsTheFiguresOnlyWithItsFlagFile)
{
    {
        HotKeyScreen s;
        s.keys({kEnter});
        HandleHotKey(extended_key(scan::kAltX), "INPUTBOX");
        // The Enter is still queued, so the key ended without waiting for anything.
        EXPECT_EQ(s.feed.steps.size(), 1u) << "no box asked for a key";
    }
    HotKeyScreen s;
    // The file is empty: that it exists is enough to turn the figures on.
    s.put("MEMORY.FLG", "");
    ListScreen::Picture shown;
    s.picture(shown, 10, 10, 1, 80);
    s.keys({kEnter});
    HandleHotKey(extended_key(scan::kAltX), "PICKLIST");
    // The free space of the current drive and the free memory as the PC
    // reports them, each with its blank, then the message pool's fill mark.
    const std::string figures = "near/far heap: " + std::to_string(s.program.toolbox().free_space('C')) + "/ " +
                                std::to_string(s.program.toolbox().free_memory()) + ". Msg cache: ";
    const std::string& row = shown.text[0];
    const std::size_t at = row.find("║ " + figures);
    ASSERT_NE(at, std::string::npos) << row << "\n" << figures;
    // Offsets count bytes, and the border character takes three of them in UTF-8, so its length
    // comes from size() and not from a count of columns.
    const std::string cache = row.substr(at + std::string("║ ").size() + figures.size());
    // stoi reads up to the first character that is not a digit. The next check then requires that
    // only a blank and the border follow the number.
    EXPECT_GT(std::stoi(cache), 0) << cache;
    EXPECT_TRUE(cache.substr(cache.find(' ')).starts_with(" ║ ")) << cache;
    EXPECT_TRUE(s.feed.steps.empty());
}

TEST(HotKeys, PathKeyStartsOnTheDataDrive)
{
    struct Case {
        const char* name;
        std::string context;
        std::vector<std::uint16_t> keys;
        std::vector<Handed> handed;
    };
    // Typing goes on behind the start value, so "doc" gives "D:\DOC" and a bare Enter gives "D:\".
    // In the help box the path box opens as well, but its answer is not handed on.
    const std::vector<Case> cases {
        {"the path answered", "INPUTBOX", {ch('d'), ch('o'), ch('c'), kEnter}, {{"path", "D:\\DOC", "", ""}}},
        {"the start value kept", "PICKLIST", {kEnter}, {{"path", "D:\\", "", ""}}},
        {"Esc", "INPUTBOX", {kEsc}, {}},
        {"in the help box", "helpbox", {kEnter}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HotKeyScreen s;
        s.program.screen().DataDrive = 'D';
        ListScreen::Picture asked;
        // Queued before the keys of the case, so it shows the start value before anything is
        // typed: 3 characters and 61 fill marks make the 64 places of the field.
        s.picture(asked, 11, 11, 1, 80);
        for (std::uint16_t k : c.keys)
            s.keys({k});
        HandleHotKey(extended_key(scan::kAltV), c.context);
        EXPECT_EQ(asked.text[0], "      ║ D:\\" + std::string(61, '_') + " ║      ");
        EXPECT_EQ(s.handed, c.handed);
    }
}

TEST(HotKeys, MonitorKeyAsksWhatTheLineMonitorShallDo)
{
    HotKeyScreen s;
    s.driver->port_answer = 0x0001;
    std::string table(10, '\0');
    table[6] = 10;
    table[8] = 0;
    table[9] = 1;
    // Adds each byte value once, in order, behind the ten bytes above, 266 bytes in all. The
    // counter is an int because an eight-bit one could not reach 256.
    for (int i = 0; i < 256; ++i)
        table += static_cast<char>(i);
    s.put("LINE.TBL", table);
    ListScreen::Picture asked;
    s.picture(asked, 10, 14, 1, 80);
    s.keys({kEsc});
    HandleHotKey(extended_key(scan::kAltM), "INPUTBOX");
    std::string all;
    // The rows are joined so that the checks don't depend on the row in which a text stands.
    for (const std::string& row : asked.text)
        all += row + "\n";
    EXPECT_NE(all.find("Monitor"), std::string::npos) << all;
    EXPECT_NE(all.find("Slow"), std::string::npos) << all;
    EXPECT_NE(all.find("Off"), std::string::npos) << all;
    EXPECT_EQ(s.program.common().number(22), 0) << "Esc leaves the monitor off";
    EXPECT_EQ(s.program.common().number(installer::field::kHotKeyRunning), 0);
}

TEST(HotKeys, HelpKeyShowsTheHelpExceptInTheHelpBox)
{
    // Each literal becomes a std::string here, so the comparison with "helpbox" below compares the
    // text and not two pointers.
    for (const std::string context : {"INPUTBOX", "PICKLIST", "helpbox"}) {
        SCOPED_TRACE(context);
        HotKeyScreen s;
        const Rows blank = s.text(1, 25);
        ListScreen::Picture asked;
        s.picture(asked, 1, 25, 1, 80);
        s.keys({kEsc});
        HandleHotKey(extended_key(scan::kF10), context);
        const bool in_help_box = context == "helpbox";
        // The two steps are the picture and Esc. In the help box the key returns without asking
        // for input, so both stay queued and no picture exists to compare.
        EXPECT_EQ(s.feed.steps.size(), in_help_box ? 2u : 0u) << "the help waits for its key";
        if (!in_help_box) {
            EXPECT_NE(asked.text, blank);
        }
        // The help's box is gone again (its status line is the help's own).
        EXPECT_EQ(s.text(1, 24), Rows(blank.begin(), blank.begin() + 24));
        EXPECT_EQ(s.program.common().number(installer::field::kHotKeyRunning), 0);
    }
}

// A hot key in a pick list: the list comes back with its bar where it was.
TEST(HotKeys, APickListGoesOnWhereItWas)
{
    // Down moves the bar from the first entry to the second before the first picture. Alt-V then
    // opens the path box, the Enter queued with it accepts "C:\", and the last Enter answers the
    // list, which must still give "two".
    HotKeyScreen s;
    s.program.screen().DataDrive = 'C';
    ListScreen::Picture before, after;
    s.keys({kDown});
    s.picture(before, 1, 25, 1, 80);
    s.keys({kAltV, kEnter});
    s.picture(after, 1, 25, 1, 80);
    s.keys({kEnter});
    const installer::PickResult answer = installer::AskChoice("one,two,three", ",", "List", 1, 1);
    EXPECT_EQ(answer.text, "two");
    EXPECT_EQ(after.text, before.text);
    // The attributes are compared too, since they carry the colours of the bar.
    EXPECT_EQ(after.attributes, before.attributes);
    ASSERT_EQ(s.handed.size(), 1u);
    EXPECT_EQ(s.handed[0], (Handed {"path", "C:\\", "", ""}));
}

} // namespace
