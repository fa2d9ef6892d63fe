// ExitProgram: the clock off, the restart flag gone, the exit code as given
// or as the toolbox's exit-code service set it, and the words for the host.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "installer/program/exit_program.h"
#include "pc/machine/errors.h"
#include "pc/toolbox.h"
#include "program_fixture.h"

namespace {

pc::ProgramExit ended_by(const std::function<void()>& end)
{
    try {
        end();
    } catch (const pc::ProgramExit& e) {
        return e;
    }
    ADD_FAILURE() << "the program went on";
    return {};
}

TEST(ExitProgram, EndsWithTheClockOffAndTheRestartFlagGone)
{
    test_installer::ProgramFixture m;
    m.put("RESTART.FLG", "");
    installer::toolbox().clock_on();
    const pc::ProgramExit end = ended_by([] { installer::ExitProgram(0); });
    EXPECT_EQ(end.kind, pc::ProgramExit::Kind::terminate);
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.message, "");
    EXPECT_FALSE(installer::toolbox().clock_running());
    EXPECT_FALSE(m.has("RESTART.FLG"));
}

TEST(ExitProgram, TheExitCodeServiceAndTheLastWordsCarryOver)
{
    test_installer::ProgramFixture m;
    installer::toolbox().set_exit_code(1);
    const pc::ProgramExit end = ended_by([] { installer::ExitProgram(0, "why it ended"); });
    EXPECT_EQ(end.code, 1);
    EXPECT_EQ(end.message, "why it ended");
}

} // namespace
