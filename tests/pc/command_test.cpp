// The command interpreter: DOS paths become host paths, redirection, no
// shell between the command line and the program, exit codes, and the
// built-in copy and del.
#include "pc_fixture.h"

#include "pc/command.h"
#include "pc/regs.h"
#include "pc/screen_text.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

TEST(Command, ArgumentsThatAreDosPathsBecomeHostPathsAndShellSyntaxStaysPlain)
{
    pc_test::Machine m;
    std::filesystem::create_directories(m.c() + "/data");
    write_file(m.c() + "/data/file.txt", "x");
    int code = m.pc->command().run("printf %s|%s|%s|%s C:\\DATA\\FILE.TXT ;rm $(id) `id` >C:\\OUT.TXT");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_file(m.c() + "/OUT.TXT"), m.c() + "/data/file.txt|;rm|$(id)|`id`");
    // A path whose last directories do not exist yet is named as DOS would
    // create it.
    EXPECT_EQ(m.pc->command().translate_argument("d:\\new\\dir\\"), m.d() + "/NEW/DIR/");
    EXPECT_EQ(m.pc->command().translate_argument("-x"), "-x");

    auto parsed = pc::CommandInterpreter::parse("prog a>>log.txt <in b");
    EXPECT_EQ(parsed.words, (std::vector<std::string>{"prog", "a", "b"}));
    EXPECT_EQ(parsed.output.value_or(""), "log.txt");
    EXPECT_TRUE(parsed.append);
    EXPECT_EQ(parsed.input.value_or(""), "in");
}

TEST(Command, ProgramsOnDrivesRunWithTheirOutputOnScreenAndTheirExitCodeKept)
{
    pc_test::Machine m;
    write_file(m.c() + "/FAIL.COM", "#!/bin/sh\necho failing in $(pwd)\nexit 3\n");
    ::chmod((m.c() + "/FAIL.COM").c_str(), 0755);
    std::filesystem::create_directories(m.c() + "/WORK");
    ASSERT_EQ(m.dos().change_dir("C:\\WORK"), pc::Error::none);

    EXPECT_EQ(m.pc->command().run("c:\\fail"), 3);
    pc::Regs r;
    r.ax = 0x4D00;
    m.pc->intr(0x21, r);
    EXPECT_EQ(r.al(), 3);
    std::string screen = pc::screen_text(*m.pc);
    EXPECT_NE(screen.find("failing in " + m.c() + "/WORK"), std::string::npos) << screen;

    EXPECT_EQ(m.pc->command().run("NOSUCHPROGRAM"), 1);
    EXPECT_NE(pc::screen_text(*m.pc).find("Bad command or file name"), std::string::npos);
    // ">nul" swallows the output.
    EXPECT_EQ(m.pc->command().run("echo quiet >nul"), 0);
    EXPECT_EQ(pc::screen_text(*m.pc).find("quiet"), std::string::npos);
    EXPECT_FALSE(file_exists(m.c() + "/WORK/NUL"));

    const auto& lines = m.pc->transcript().lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "run c:\\fail => " + m.c() + "/FAIL.COM => exit 3");
    EXPECT_EQ(lines[1], "run NOSUCHPROGRAM => not found => exit 1");
}

TEST(Command, BuiltInCopyAndDelWorkWithWildcards)
{
    pc_test::Machine m;
    write_file(m.disk(1) + "/ONE.TXT", "1");
    write_file(m.disk(1) + "/two.txt", "2");
    write_file(m.disk(1) + "/SKIP.DOC", "3");
    std::filesystem::create_directories(m.c() + "/DEST");
    auto& cmd = m.pc->command();

    EXPECT_EQ(cmd.run("copy A:\\*.TXT C:\\DEST"), 0);
    EXPECT_EQ(read_file(m.c() + "/DEST/ONE.TXT"), "1");
    EXPECT_EQ(read_file(m.c() + "/DEST/TWO.TXT"), "2");
    EXPECT_FALSE(file_exists(m.c() + "/DEST/SKIP.DOC"));
    EXPECT_EQ(cmd.run("copy a:\\one.txt c:\\dest\\renamed.dat"), 0);
    EXPECT_EQ(read_file(m.c() + "/DEST/RENAMED.DAT"), "1");
    EXPECT_EQ(cmd.run("copy A:\\NONE.TXT C:\\DEST"), 1);

    EXPECT_EQ(cmd.run("del C:\\DEST\\*.TXT"), 0);
    EXPECT_FALSE(file_exists(m.c() + "/DEST/ONE.TXT"));
    EXPECT_TRUE(file_exists(m.c() + "/DEST/RENAMED.DAT"));
    EXPECT_EQ(cmd.run("del C:\\DEST\\*.TXT"), 1);
    EXPECT_EQ(cmd.run("erase c:\\dest\\renamed.dat"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m.c() + "/DEST"));
}

TEST(Command, DosExecOfTheCommandInterpreterRunsItsLine)
{
    pc_test::Machine m;
    pc::Memory& mem = m.pc->memory();
    mem.write_asciiz(pc::FarPtr{0x2000, 0}, "C:\\COMMAND.COM");
    std::string tail = " /C md C:\\MADE\r";
    mem.set_byte(pc::FarPtr{0x2000, 0x100}, static_cast<std::uint8_t>(tail.size() - 1));
    mem.write(pc::FarPtr{0x2000, 0x101}, tail);
    mem.set_far_ptr(pc::FarPtr{0x2000, 0x202}, pc::FarPtr{0x2000, 0x100}); // parameter block
    pc::Regs r;
    r.ax = 0x4B00;
    r.ds = 0x2000;
    r.dx = 0;
    r.es = 0x2000;
    r.bx = 0x200;
    m.pc->intr(0x21, r);
    EXPECT_FALSE(r.carry);
    EXPECT_TRUE(std::filesystem::is_directory(m.c() + "/MADE"));
}
