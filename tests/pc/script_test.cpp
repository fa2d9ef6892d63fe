// The scripted front end's turns on a machine: a typeahead fills the
// type-ahead buffer at once, Caps Lock applied, and a buffer that a program
// made smaller ends the run with a message instead of losing keys; an
// expect waits for the program to take the key before it.
#include "pc_fixture.h"

#include "pc/machine/errors.h"
#include "pc/bios/keyboard.h"
#include "pc/machine/memory.h"
#include "pc/frontend/script.h"
#include "pc/bios/video.h"

#include <gtest/gtest.h>

namespace {

using Codes = std::vector<std::uint16_t>;

// Runs the script's first turn, as the program's first look for a key would.
void first_turn(pc_test::Machine& m, pc::ScriptFrontEnd& script)
{
    struct Attached {
        pc::Pc& pc;
        ~Attached() { pc.set_front_end(nullptr); }
    } attached{*m.pc};
    m.pc->set_front_end(&script);
    m.pc->poll(pc::PollReason::key_empty);
}

} // namespace

TEST(Typeahead, PutsAllItsKeysIntoTheBufferAtOnce)
{
    struct Case {
        const char* script;
        Codes pending;
    } cases[] = {
        {"typeahead \"abcdefghijklmn\" Enter",
         {0x1E61, 0x3062, 0x2E63, 0x2064, 0x1265, 0x2166, 0x2267, 0x2368, 0x1769, 0x246A, 0x256B, 0x266C, 0x326D,
          0x316E, 0x1C0D}},
        {"key CapsLock\ntypeahead \"aB\" Alt+X Ctrl+Backspace", {0x1E41, 0x3062, 0x2D00, 0x0E7F}},
    };
    for (const auto& c : cases) {
        pc_test::Machine m;
        pc::ScriptFrontEnd script(pc::parse_script(c.script), std::chrono::seconds(20));
        first_turn(m, script);
        EXPECT_EQ(m.pc->keyboard().pending(), c.pending) << c.script;
        EXPECT_TRUE(script.finished()) << c.script;
    }
}

TEST(Typeahead, ABufferTooSmallForTheKeysEndsTheRunSayingSo)
{
    pc_test::Machine m;
    // A program moved the end of the buffer: four words hold three keys.
    m.pc->memory().set_bda_word(pc::bda::kKeyBufferEnd, pc::bda::kKeyBuffer + 8);
    pc::ScriptFrontEnd script(pc::parse_script("\n\ntypeahead \"abcde\""), std::chrono::seconds(20));
    try {
        first_turn(m, script);
        ADD_FAILURE() << "the run went on";
    } catch (const pc::ProgramExit& end) {
        EXPECT_EQ(end.code, 3);
        EXPECT_EQ(end.message, "script line 3: the type-ahead buffer took 3 of the 5 keys");
    }
}

// An expect looks at the screen only once the program has taken the keys
// before it: a prompt still standing from before the key does not meet it,
// so the swap after it waits for the program's answer to the key.
TEST(Expect, WaitsUntilTheProgramHasTakenTheKeyBeforeIt)
{
    pc_test::Machine m;
    auto show = [&m](const char* text) {
        std::string row(80, ' ');
        row.replace(0, std::string(text).size(), text);
        for (int col = 0; col < 80; ++col)
            m.pc->video().put(0, col, static_cast<std::uint8_t>(row[static_cast<std::size_t>(col)]), 0x07);
    };
    auto disk_in_a = [&m] { return m.pc->drives().find('A')->inserted + 1; };
    pc::ScriptFrontEnd script(pc::parse_script("key Enter\nexpect Insert disk 2\nswap A 2\n"), std::chrono::seconds(20));
    m.pc->set_front_end(&script);
    show("Insert disk 2");
    m.pc->poll(pc::PollReason::key_empty); // the key goes in
    ASSERT_EQ(m.pc->keyboard().pending(), (Codes{0x1C0D}));
    m.pc->poll(pc::PollReason::time); // the program is busy: the key waits
    show("Checking the disk");
    ASSERT_TRUE(m.pc->keyboard().take());
    m.pc->poll(pc::PollReason::time);
    EXPECT_EQ(disk_in_a(), 1) << "the swap came before the program asked again";
    show("Insert disk 2");
    m.pc->poll(pc::PollReason::key_empty);
    EXPECT_EQ(disk_in_a(), 2);
    EXPECT_TRUE(script.finished());
    m.pc->set_front_end(nullptr);
}
