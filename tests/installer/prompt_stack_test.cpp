// PromptStack: a popup borrows the twenty prompt strings and gives them
// back unchanged, in last-in, first-out order.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "installer/program/program.h"
#include "installer/program/prompt_stack.h"
#include "program_fixture.h"

namespace {

using installer::kPromptPop;
using installer::kPromptPush;
using installer::PromptStack;
using installer::PromptString;
using Strings = std::array<std::string, installer::PromptStrings::kCount>;

struct PromptStackTest : ::testing::Test {
    test_installer::ProgramFixture machine {test_installer::ProgramFixture::bare()};

    // Fills every prompt string with a text that names `tag` and its number;
    // one is empty and one holds bytes of every kind, to show that lengths,
    // not terminators, carry them.
    static Strings filled(const std::string& tag)
    {
        Strings s;
        for (int i = 1; i <= 20; ++i)
            s[static_cast<std::size_t>(i - 1)] = tag + std::to_string(i);
        s[4] = "";
        s[7] = tag + std::string("\0\xFF\r\n", 4);
        return s;
    }
    void set(const Strings& s)
    {
        for (int i = 1; i <= 20; ++i)
            PromptString(i) = s[static_cast<std::size_t>(i - 1)];
    }
    Strings now() { return machine.program.prompts().all(); }
};

TEST_F(PromptStackTest, APushEmptiesTheStringsAndAPopPutsThemBack)
{
    set(filled("a"));
    PromptStack(kPromptPush);
    EXPECT_EQ(now(), Strings {});
    set(filled("popup"));
    PromptStack(kPromptPop);
    EXPECT_EQ(now(), filled("a"));
    // The saved set's slot is free again.
    for (int slot = 1; slot <= 16; ++slot)
        EXPECT_FALSE(installer::block_store().in_use(slot)) << slot;
}

TEST_F(PromptStackTest, TwoPushesComeBackLastInFirstOut)
{
    set(filled("outer"));
    PromptStack(kPromptPush);
    set(filled("inner"));
    PromptStack(kPromptPush);
    set(filled("top"));
    PromptStack(kPromptPop);
    EXPECT_EQ(now(), filled("inner"));
    PromptStack(kPromptPop);
    EXPECT_EQ(now(), filled("outer"));
}

TEST_F(PromptStackTest, APopWithNothingSavedOrAnotherModeChangesNothing)
{
    set(filled("b"));
    PromptStack(kPromptPop);
    PromptStack(7);
    EXPECT_EQ(now(), filled("b"));
    // A push and two pops: the second finds nothing and leaves the strings.
    PromptStack(kPromptPush);
    PromptStack(kPromptPop);
    set(filled("c"));
    PromptStack(kPromptPop);
    EXPECT_EQ(now(), filled("c"));
}

TEST_F(PromptStackTest, APushWithEveryBlockSlotTakenEndsTheProgram)
{
    for (int i = 0; i < 16; ++i)
        installer::block_store().store("x");
    EXPECT_THROW(PromptStack(kPromptPush), pc::ProgramExit);
}

} // namespace
