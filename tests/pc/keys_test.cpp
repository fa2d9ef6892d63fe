// Keys: script key names and terminal byte sequences to BIOS codes, and
// the script parser's refusals.
#include "pc/keyboard.h"
#include "pc/keys.h"
#include "pc/script.h"

#include <gtest/gtest.h>

using pc::TerminalEvent;
namespace kf = pc::key_flag;

TEST(Keys, ScriptKeyNamesGiveBiosCodesAndHeldShiftKeys)
{
    struct Case {
        const char* name;
        std::uint16_t code;
        std::uint8_t held;
    } cases[] = {
        {"Enter", 0x1C0D, 0}, {"esc", 0x011B, 0}, {"F1", 0x3B00, 0}, {"F10", 0x4400, 0},
        {"Up", 0x4800, 0}, {"PgDn", 0x5100, 0}, {"Ins", 0x5200, 0}, {"Backspace", 0x0E08, 0},
        {"Tab", 0x0F09, 0}, {"Alt+X", 0x2D00, kf::alt}, {"Alt+a", 0x1E00, kf::alt},
        {"Alt+1", 0x7800, kf::alt}, {"Ctrl+Left", 0x7300, kf::ctrl}, {"Ctrl+PgUp", 0x8400, kf::ctrl},
        {"Ctrl+Alt+X", 0x2D00, kf::ctrl | kf::alt}, {"Ctrl+C", 0x2E03, kf::ctrl},
        {"Alt+F4", 0x6B00, kf::alt}, {"Shift+F1", 0x5400, kf::left_shift},
    };
    for (const auto& c : cases) {
        auto k = pc::key_by_name(c.name);
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(k->code, c.code) << c.name;
        EXPECT_EQ(k->held, c.held) << c.name;
    }
    for (const char* bad : {"F11", "F0", "Alt+", "Ctrl+Alt+", "Hyper+X", "", "EnterX"})
        EXPECT_FALSE(pc::key_by_name(bad)) << bad;
    EXPECT_EQ(pc::key_of_char('a').code, 0x1E61);
    EXPECT_EQ(pc::key_of_char('A').code, 0x1E41);
    EXPECT_EQ(pc::apply_caps_lock(pc::key_of_char('a'), kf::caps_lock).code, 0x1E41);
}

TEST(Keys, TerminalSequencesDecodeToKeysLocksSwapsAndMouseReports)
{
    struct Case {
        const char* bytes;
        std::uint16_t code;
        std::uint8_t held;
    } keys[] = {
        {"a", 0x1E61, 0}, {"\r", 0x1C0D, 0}, {"\x7f", 0x0E08, 0}, {"\t", 0x0F09, 0},
        {"\x1b[A", 0x4800, 0}, {"\x1bOB", 0x5000, 0}, {"\x1b[1;5D", 0x7300, kf::ctrl},
        {"\x1b[H", 0x4700, 0}, {"\x1b[4~", 0x4F00, 0}, {"\x1b[5;5~", 0x8400, kf::ctrl},
        {"\x1b[2~", 0x5200, 0}, {"\x1b[3~", 0x5300, 0}, {"\x1bOP", 0x3B00, 0}, {"\x1b[15~", 0x3F00, 0},
        {"\x1b[21~", 0x4400, 0}, {"\x1b[[A", 0x3B00, 0}, {"\x1bx", 0x2D00, kf::alt},
        {"\x1b\x18", 0x2D00, kf::ctrl | kf::alt}, {"\x03", 0x2E03, kf::ctrl}, {"\xc3\xa9", 0x0082, 0},
    };
    for (const auto& c : keys) {
        auto d = pc::decode_terminal(c.bytes, false);
        ASSERT_EQ(d.event.kind, TerminalEvent::Kind::key) << c.bytes;
        EXPECT_EQ(d.used, std::string_view(c.bytes).size()) << c.bytes;
        EXPECT_EQ(d.event.key.code, c.code) << c.bytes;
        EXPECT_EQ(d.event.key.held, c.held) << c.bytes;
    }
    // A lone Esc waits for the delay; then it is Esc.
    EXPECT_TRUE(pc::decode_terminal("\x1b", false).incomplete);
    EXPECT_TRUE(pc::decode_terminal("\x1b[1;5", false).incomplete);
    EXPECT_EQ(pc::decode_terminal("\x1b", true).event.key.code, 0x011B);

    auto swap = pc::decode_terminal("\x1b[1;5S", false); // Ctrl-F4
    EXPECT_EQ(swap.event.kind, TerminalEvent::Kind::swap_disk);
    auto lock = pc::decode_terminal("\x1b[18;5~", false); // Ctrl-F7
    EXPECT_EQ(lock.event.kind, TerminalEvent::Kind::lock);
    EXPECT_EQ(lock.event.lock, kf::scroll_lock);
    auto press = pc::decode_terminal("\x1b[<2;40;12M", false);
    EXPECT_EQ(press.event.kind, TerminalEvent::Kind::mouse_press);
    EXPECT_EQ(press.event.button, 1);
    EXPECT_EQ(press.event.row, 12);
    EXPECT_EQ(press.event.column, 40);
    EXPECT_EQ(pc::decode_terminal("\x1b[<0;1;2m", false).event.kind, TerminalEvent::Kind::mouse_release);
}

TEST(Keys, TheScriptParserNamesTheLineOfABadCommand)
{
    auto ok = pc::parse_script("# comment\n\nkey Enter\ntype  two words \nwait 18\nexpect Done\n"
                               "swap a\nmouse 12 40\nclick both\ndump out.txt\n");
    ASSERT_EQ(ok.size(), 8u);
    EXPECT_EQ(ok[1].text, " two words ");
    EXPECT_EQ(ok[4].a, 'A');
    EXPECT_EQ(ok[6].a, 3);
    for (const char* bad : {"key Hyper", "wait soon", "mouse 26 1", "click twice", "swap C", "jump", "dump"}) {
        try {
            pc::parse_script(std::string("key Enter\n") + bad + "\n");
            ADD_FAILURE() << bad;
        } catch (const pc::ScriptError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("script line 2:", 0), 0u) << e.what();
        }
    }
}
