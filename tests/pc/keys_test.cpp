// Keys: script key names and terminal byte sequences to BIOS codes, and
// the script parser's refusals.
#include "pc/bios/keyboard.h"
#include "pc/frontend/keys.h"
#include "pc/runner.h"
#include "pc/frontend/script.h"

#include <gtest/gtest.h>

using pc::TerminalEvent;
namespace kf = pc::key_flag;

// Checks names in both directions: from name to code, and from code through the displayed name
// back to the same code.
TEST(Keys, ScriptKeyNamesGiveBiosCodesAndHeldShiftKeys)
{
    struct Case {
        const char* name;
        // The high byte is the scan code and the low byte the character, so Enter is 1Ch with 0Dh.
        // Keys without a character have 0 there. "Scan+188" gives the scan code directly: 188 is
        // BCh, hence 0xBC00.
        std::uint16_t code;
        // The shift keys the name implies. With Ctrl and Alt together the code is that of Alt, but
        // both flags are set.
        std::uint8_t held;
    } cases[] = {
        {"Enter", 0x1C0D, 0}, {"esc", 0x011B, 0}, {"F1", 0x3B00, 0}, {"F10", 0x4400, 0},
        {"Up", 0x4800, 0}, {"PgDn", 0x5100, 0}, {"Ins", 0x5200, 0}, {"Backspace", 0x0E08, 0},
        {"Tab", 0x0F09, 0}, {"Alt+X", 0x2D00, kf::kAlt}, {"Alt+a", 0x1E00, kf::kAlt},
        {"Alt+1", 0x7800, kf::kAlt}, {"Ctrl+Left", 0x7300, kf::kCtrl}, {"Ctrl+PgUp", 0x8400, kf::kCtrl},
        {"Ctrl+Alt+X", 0x2D00, kf::kCtrl | kf::kAlt}, {"Ctrl+C", 0x2E03, kf::kCtrl},
        {"Alt+F4", 0x6B00, kf::kAlt}, {"Shift+F1", 0x5400, kf::kLeftShift},
        // The editing keys of an input field and the rest of the keyboard.
        {"Ctrl+Backspace", 0x0E7F, kf::kCtrl}, {"Ctrl+Right", 0x7400, kf::kCtrl},
        {"Ctrl+Home", 0x7700, kf::kCtrl}, {"Ctrl+End", 0x7500, kf::kCtrl}, {"Del", 0x5300, 0},
        {"Shift+Tab", 0x0F00, kf::kLeftShift}, {"Ctrl+F10", 0x6700, kf::kCtrl}, {"Alt+F10", 0x7100, kf::kAlt},
        {"Shift+F10", 0x5D00, kf::kLeftShift}, {"F12", 0x8600, 0}, {"Alt+;", 0x2700, kf::kAlt},
        {"Alt+=", 0x8300, kf::kAlt}, {"Alt+Shift+e", 0x1200, kf::kAlt | kf::kLeftShift},
        {"Ctrl+Enter", 0x1C0A, kf::kCtrl}, {"Alt+Backspace", 0x0E00, kf::kAlt}, {"Ctrl+[", 0x1A1B, kf::kCtrl},
        {"Ctrl+Alt+Del", 0xA300, kf::kCtrl | kf::kAlt}, {"PageUp", 0x4900, 0}, {"Scan+188", 0xBC00, 0},
    };
    for (const auto& c : cases) {
        auto k = pc::key_by_name(c.name);
        ASSERT_TRUE(k) << c.name;
        EXPECT_EQ(k->code, c.code) << c.name;
        EXPECT_EQ(k->held, c.held) << c.name;
        // The name a message shows for the code leads back to it.
        auto again = pc::key_by_name(pc::key_name(c.code));
        ASSERT_TRUE(again) << c.name << " shown as " << pc::key_name(c.code);
        // Only the code is compared, as it does not tell all held keys: Ctrl+Alt+X has the code
        // 0x2D00, which is shown as Alt+X.
        EXPECT_EQ(again->code, c.code) << c.name << " shown as " << pc::key_name(c.code);
    }
    // Refused are function keys outside F1 to F12, a shift key with nothing after it, unknown
    // words, trailing text, scan codes outside 1 to 255, and combinations that have no key here.
    for (const char* bad : {"F13", "F0", "Alt+", "Ctrl+Alt+", "Hyper+X", "", "EnterX", "Shift+a", "Scan+0",
                            "Scan+256", "Ctrl+1"})
        EXPECT_FALSE(pc::key_by_name(bad)) << bad;
    EXPECT_EQ(pc::key_of_char('a').code, 0x1E61);
    EXPECT_EQ(pc::key_of_char('A').code, 0x1E41);
    // Caps Lock changes the character from 61h to 41h and keeps the scan code 1Eh.
    EXPECT_EQ(pc::apply_caps_lock(pc::key_of_char('a'), kf::kCapsLock).code, 0x1E41);
}

// Feeds the decoder complete and partial byte sequences and checks the event, the key and the
// number of bytes consumed.
TEST(Keys, TerminalSequencesDecodeToKeysLocksSwapsAndMouseReports)
{
    struct Case {
        // In the longer sequences the number after the semicolon is 1 plus the held keys (Shift 1,
        // Alt 2, Ctrl 4), so 5 means Ctrl. The literal for Alt+1 is split because the digit would
        // otherwise be read as part of the hex escape.
        const char* bytes;
        std::uint16_t code;
        std::uint8_t held;
    } keys[] = {
        {"a", 0x1E61, 0}, {"\r", 0x1C0D, 0}, {"\x7f", 0x0E08, 0}, {"\t", 0x0F09, 0},
        {"\x1b[A", 0x4800, 0}, {"\x1bOB", 0x5000, 0}, {"\x1b[1;5D", 0x7300, kf::kCtrl},
        {"\x1b[H", 0x4700, 0}, {"\x1b[4~", 0x4F00, 0}, {"\x1b[5;5~", 0x8400, kf::kCtrl},
        {"\x1b[2~", 0x5200, 0}, {"\x1b[3~", 0x5300, 0}, {"\x1bOP", 0x3B00, 0}, {"\x1b[15~", 0x3F00, 0},
        {"\x1b[21~", 0x4400, 0}, {"\x1b[[A", 0x3B00, 0}, {"\x1bx", 0x2D00, kf::kAlt},
        {"\x1b\x18", 0x2D00, kf::kCtrl | kf::kAlt}, {"\x03", 0x2E03, kf::kCtrl}, {"\xc3\xa9", 0x0082, 0},
        // With DEL as the erase byte, BS is what terminals send for Ctrl+Backspace.
        {"\x08", 0x0E7F, kf::kCtrl}, {"\x1b\x7f", 0x0E00, kf::kAlt}, {"\x1b[127;5u", 0x0E7F, kf::kCtrl},
        {"\x1b[27;5;13~", 0x1C0A, kf::kCtrl}, {"\x1b[1;5C", 0x7400, kf::kCtrl}, {"\x1b[1;5H", 0x7700, kf::kCtrl},
        {"\x1b[1;5F", 0x7500, kf::kCtrl}, {"\x1b[6;5~", 0x7600, kf::kCtrl}, {"\x1b[1;3A", 0x9800, kf::kAlt},
        {"\x1b[1;2P", 0x5400, kf::kLeftShift}, {"\x1b[15;3~", 0x6C00, kf::kAlt}, {"\x1b[23~", 0x8500, 0},
        {"\x1b;", 0x2700, kf::kAlt}, {"\x1b" "1", 0x7800, kf::kAlt}, {"\x1c", 0x2B1C, kf::kCtrl},
        {"\x1b[Z", 0x0F00, kf::kLeftShift},
        // rxvt's own forms.
        {"\x1bOd", 0x7300, kf::kCtrl}, {"\x1bOc", 0x7400, kf::kCtrl}, {"\x1b[7^", 0x7700, kf::kCtrl},
        {"\x1b[5^", 0x8400, kf::kCtrl}, {"\x1b[2$", 0x5200, kf::kLeftShift}, {"\x1b[a", 0x4800, kf::kLeftShift},
    };
    for (const auto& c : keys) {
        // False says that more bytes may still come, so each sequence must be recognised as
        // complete by itself.
        auto d = pc::decode_terminal(c.bytes, false);
        ASSERT_EQ(d.event.kind, TerminalEvent::Kind::key) << c.bytes;
        // All bytes must be consumed; any left over would be decoded as further keys.
        EXPECT_EQ(d.used, std::string_view(c.bytes).size()) << c.bytes;
        EXPECT_EQ(d.event.key.code, c.code) << c.bytes;
        EXPECT_EQ(d.event.key.held, c.held) << c.bytes;
    }
    // A terminal whose Backspace sends BS: DEL is then Ctrl+Backspace.
    EXPECT_EQ(pc::decode_terminal("\x08", false, 0x08).event.key.code, 0x0E08);
    // The third argument is the byte that this terminal sends for Backspace; the other of the two
    // then becomes Ctrl+Backspace.
    EXPECT_EQ(pc::decode_terminal("\x7f", false, 0x08).event.key.code, 0x0E7F);

    // A lone Esc waits for the delay; then it is Esc.
    EXPECT_TRUE(pc::decode_terminal("\x1b", false).incomplete);
    // The final letter or tilde is missing, so the decoder has to wait instead of giving out Esc
    // and four characters.
    EXPECT_TRUE(pc::decode_terminal("\x1b[1;5", false).incomplete);
    EXPECT_EQ(pc::decode_terminal("\x1b", true).event.key.code, 0x011B);

    // This combination is a command to the emulator and arrives as an event of its own, not as a
    // key for the program.
    auto swap = pc::decode_terminal("\x1b[1;5S", false); // Ctrl-F4
    EXPECT_EQ(swap.event.kind, TerminalEvent::Kind::swap_disk);
    auto lock = pc::decode_terminal("\x1b[18;5~", false); // Ctrl-F7
    EXPECT_EQ(lock.event.kind, TerminalEvent::Kind::lock);
    EXPECT_EQ(lock.event.lock, kf::kScrollLock);
    // Mouse reports hold button, column and row in that order, so 40 is the column and 12 the row.
    // A final M is a press, a small m a release.
    auto press = pc::decode_terminal("\x1b[<2;40;12M", false);
    EXPECT_EQ(press.event.kind, TerminalEvent::Kind::mouse_press);
    // The terminal numbers the right button 2, while the event uses 1 for it.
    EXPECT_EQ(press.event.button, 1);
    EXPECT_EQ(press.event.row, 12);
    EXPECT_EQ(press.event.column, 40);
    EXPECT_EQ(pc::decode_terminal("\x1b[<0;1;2m", false).event.kind, TerminalEvent::Kind::mouse_release);
}

TEST(Keys, TheScriptParserNamesTheLineOfABadCommand)
{
    auto ok = pc::parse_script("# comment\n\nkey Enter\ntype  two words \nwait 18\nexpect Done\n"
                               "swap a\nmouse 12 40\nclick both\ndump out.txt\n"
                               "typeahead \"C: x\" Ctrl+Backspace  F1\ndump my screen.txt attributes\n"
                               "dump attributes\n");
    // The comment and the blank line produce no command; the other eleven lines give one each.
    ASSERT_EQ(ok.size(), 11u);
    using Kind = pc::ScriptCommand::Kind;
    std::vector<Kind> kinds;
    for (const auto& c : ok)
        kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::key, Kind::type, Kind::wait, Kind::expect, Kind::swap, Kind::mouse,
                                        Kind::click, Kind::dump, Kind::typeahead, Kind::dump, Kind::dump}));
    // One space separates the command from its text. The second space and the one at the end
    // belong to what is typed.
    EXPECT_EQ(ok[1].text, " two words ");
    EXPECT_EQ(ok[4].a, 'A');
    EXPECT_EQ(ok[6].a, 3);
    EXPECT_FALSE(ok[7].attributes);
    std::vector<std::uint16_t> ahead;
    for (const auto& k : ok[8].keys)
        ahead.push_back(k.code);
    // The quoted text gives one key per character, including the space (0x3920); the words after
    // it are key names, and extra spaces between them do not count.
    EXPECT_EQ(ahead, (std::vector<std::uint16_t>{0x2E43, 0x273A, 0x3920, 0x2D78, 0x0E7F, 0x3B00}));
    // The file name may contain spaces. Only a last word "attributes" after a name is taken as the
    // option.
    EXPECT_EQ(ok[9].text, "my screen.txt");
    EXPECT_TRUE(ok[9].attributes);
    EXPECT_EQ(ok[10].text, "attributes"); // a file of that name, dumped as text
    EXPECT_FALSE(ok[10].attributes);
    // Covers unknown names and commands, missing or malformed arguments, a row beyond the screen,
    // an unclosed quote, a lock key in typeahead, and too many keys.
    for (const char* bad : {"key Hyper", "wait soon", "mouse 26 1", "click twice", "swap C", "jump", "dump",
                            "typeahead", "typeahead abc", "typeahead \"open", "typeahead CapsLock",
                            "typeahead \"0123456789abcde\" Enter"}) {
        try {
            pc::parse_script(std::string("key Enter\n") + bad + "\n");
            // Records the failure and goes on, so one accepted line does not hide the others.
            ADD_FAILURE() << bad;
        } catch (const pc::ScriptError& e) {
            // Searching backwards from position 0 can match only at the start, so the message must
            // begin with the line number.
            EXPECT_EQ(std::string(e.what()).rfind("script line 2:", 0), 0u) << e.what();
            if (std::string(bad).ends_with("Enter")) {
                // Only the last entry ends with "Enter": its 15 characters fill the buffer and
                // Enter is the sixteenth key.
                EXPECT_NE(std::string(e.what()).find("16 keys; the type-ahead buffer holds 15"), std::string::npos)
                    << e.what();
            }
        }
    }
}

TEST(Keys, KeysLeftInTheBufferReadAsTheyWereTyped)
{
    // Ordinary characters appear as themselves and other keys by name in angle brackets. The whole
    // code decides: 0x0E7F and 0x0E08 share a scan code but differ in the character, and 0x1A1B is
    // Ctrl+[ although its character is that of Esc.
    EXPECT_EQ(pc::describe_keys({0x2E43, 0x273A, 0x1C0D, 0x0E7F, 0x0E08, 0x3B00, 0x2D00, 0x1A1B}),
              "C:<Enter><Ctrl+Backspace><Backspace><F1><Alt+X><Ctrl+[>");
}
