// Batch files: arguments and shift, labels and goto, the forms of if,
// echo on and off, call against chaining, and the bound on a batch file
// that never ends.
#include "command_fixture.h"
#include "pc_fixture.h"

#include "pc/shell/batch.h"
#include "pc/shell/command.h"
#include "pc/frontend/screen_text.h"

#include <gtest/gtest.h>

using testing_support::read_file;
using testing_support::write_file;

// The batch file walks its arguments by shift and goto until %1 is empty, then tries the forms of
// if against a known error level. The label is written :done but reached by goto DONE, so labels
// must match in either case.
TEST(Batch, ArgumentsLabelsAndTheFormsOfIf)
{
    pc_test::Machine m;
    pc_test::put_program(m.c() + "/SETCODE.COM", "exit $1\n");
    // The end-of-text byte has a literal to itself because a hex escape runs on over hex digits:
    // joined to the next line it would take in the e of echo. Nothing after that byte may run, and
    // the > in the rem line must not open a file.
    write_file(m.c() + "/SETUP.BAT",
               "@echo off\r\n"
               "rem lists its arguments > C:\\REM.TXT\r\n"
               "echo start %0 %1 %2\r\n"
               "if \"%1\"==\"\" goto none\r\n"
               ":next\r\n"
               "if \"%1\"==\"\" goto DONE\r\n"
               "echo arg %1\r\n"
               "shift\r\n"
               "goto next\r\n"
               ":none\r\n"
               "echo no arguments\r\n"
               ":done\r\n"
               "setcode 4\r\n"
               "echo after a built-in the level stays\r\n"
               "if errorlevel 5 echo level 5\r\n"
               "if errorlevel 4 echo level 4\r\n"
               "if not errorlevel 4 echo below 4\r\n"
               "if exist C:\\SETUP.BAT echo found\r\n"
               "if not exist C:\\NONE.TXT echo not found\r\n"
               "if exist C:\\NONE\\NUL echo no such directory\r\n"
               "echo 100%% done, path %PATH%\r\n"
               "\x1A"
               "echo after the end of text\r\n");

    // The redirection covers the whole batch file, and the result is the level SETCODE left, since
    // echo and if do not change it. The errorlevel test means "at least": at level 4 the line for
    // 5 stays silent and the line for 4 prints.
    EXPECT_EQ(m.pc->command().run("setup one two >C:\\OUT.TXT"), 4);
    EXPECT_EQ(read_file(m.c() + "/OUT.TXT"), "start setup one two\r\n"
                                             "arg one\r\n"
                                             "arg two\r\n"
                                             "after a built-in the level stays\r\n"
                                             "level 4\r\n"
                                             "found\r\n"
                                             "not found\r\n"
                                             "100% done, path C:\\\r\n");
    EXPECT_FALSE(testing_support::file_exists(m.c() + "/REM.TXT"));
    EXPECT_EQ(m.pc->command().last_exit_code(), 4);

    // With no arguments the first if jumps past the loop. The blanks around the empty %1 and %2
    // must not show at the end of the line, and this run replaces OUT.TXT instead of adding to it.
    EXPECT_EQ(m.pc->command().run("setup >C:\\OUT.TXT"), 4);
    std::string begins = "start setup\r\nno arguments\r\nafter";
    EXPECT_EQ(read_file(m.c() + "/OUT.TXT").substr(0, begins.size()), begins);
}

TEST(Batch, EchoShowsLinesUntilSwitchedOffAndCallComesBackWhereChainingDoesNot)
{
    pc_test::Machine m;
    // Echo is still on for the first line, so it shows after a prompt. SUB returns because of
    // call; LAST is named without it, so MAIN's final line is not reached.
    write_file(m.c() + "/MAIN.BAT", "echo shown\r\n"
                                    "@echo off\r\n"
                                    "echo\r\n"
                                    "call SUB one\r\n"
                                    "echo.\r\n"
                                    "echo back\r\n"
                                    "LAST\r\n"
                                    "echo never\r\n");
    write_file(m.c() + "/SUB.BAT", "echo in sub %1\r\n");
    write_file(m.c() + "/LAST.BAT", "echo in last\r\ngoto nowhere\r\necho never either\r\n");

    EXPECT_EQ(m.pc->command().run("main"), 0);
    std::string screen = pc::screen_text(*m.pc);
    EXPECT_NE(screen.find("C:\\>echo shown"), std::string::npos) << screen;
    for (const char* seen : {"ECHO is off", "in sub one", "back", "in last", "Label not found"})
        EXPECT_NE(screen.find(seen), std::string::npos) << seen << "\n" << screen;
    EXPECT_EQ(screen.find("C:\\>@echo off"), std::string::npos) << screen;
    // One search covers both files: the line after LAST in MAIN and the line after the missing
    // label in LAST both contain this word.
    EXPECT_EQ(screen.find("never"), std::string::npos) << screen;
    // The next batch file starts with echo on again.
    write_file(m.c() + "/AGAIN.BAT", "echo\r\n");
    m.pc->command().run("again");
    EXPECT_NE(pc::screen_text(*m.pc).find("ECHO is on"), std::string::npos);
}

TEST(Batch, ABatchFileThatLoopsForeverIsStopped)
{
    pc_test::Machine m;
    // Each pass calls the file again before it reaches goto, so this one nests without end, where
    // SPIN repeats inside a single file.
    write_file(m.c() + "/LOOP.BAT", "@echo off\r\n:top\r\ncall LOOP\r\ngoto top\r\n");
    EXPECT_EQ(m.pc->command().run("loop >nul"), 1);
    write_file(m.c() + "/SPIN.BAT", ":top\r\n@goto top\r\n");
    EXPECT_EQ(m.pc->command().run("spin"), 1);
    EXPECT_NE(pc::screen_text(*m.pc).find("Batch file stopped after " + std::to_string(pc::kBatchStepLimit)),
              std::string::npos);
    // The interpreter works on afterwards.
    EXPECT_EQ(m.pc->command().run("echo fine"), 0);
}

TEST(Batch, ExpansionOfReferences)
{
    pc::DosEnvironment env{{"COMSPEC", "C:\\COMMAND.COM"}};
    // Element 0 answers %0. A missing argument or unset variable expands to nothing, and a percent
    // sign without a partner is dropped.
    std::vector<std::string> args{"x.bat", "a"};
    struct Case {
        const char* line;
        const char* expanded;
    } cases[] = {
        {"%0 %1 %2.", "x.bat a ."},           {"100%%", "100%"},
        {"%comspec%!", "C:\\COMMAND.COM!"},   {"%UNSET%x", "x"},
        {"50% off", "50 off"},                {"end%", "end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pc::expand_batch_line(c.line, args, env), c.expanded) << c.line;
}
