// The command interpreter: DOS paths become host paths, redirection, no
// shell between the command line and the program, exit codes, the search
// for a program, the environment and standard handles a program gets, and
// the built-in copy and del.
#include "command_fixture.h"
#include "pc_fixture.h"

#include "pc/shell/command.h"
#include "pc/machine/regs.h"
#include "pc/frontend/screen_text.h"

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using testing_support::file_exists;
using testing_support::read_file;
using testing_support::write_file;

// The bars in the printf format are plain text, so one run shows the four arguments apart. The
// first %s gets the host path, found as lower-case data/file.txt although the line names it in
// capitals, and the others get ;rm, $(id) and `id` untouched. A shell on the way would have split
// the line at a bar or run id.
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

    // An operator ends the word before it even without a blank, so a>>log.txt gives the word a and
    // an appended output. The name after an operator belongs to the redirection, and what follows
    // that name is an argument again, which is why b comes after a in the list.
    auto parsed = pc::CommandInterpreter::parse("prog a>>log.txt <in b");
    EXPECT_EQ(parsed.words, (std::vector<std::string>{"prog", "a", "b"}));
    EXPECT_EQ(parsed.output.value_or(""), "log.txt");
    EXPECT_TRUE(parsed.append);
    EXPECT_EQ(parsed.input.value_or(""), "in");
    // "2>" only when the 2 stands alone.
    parsed = pc::CommandInterpreter::parse("prog a2>out 2 2>>err");
    // In a2>out the 2 belongs to the word a2, so it is standard output that goes to out. The 2
    // with blanks on both sides is an ordinary argument, and the last one, which touches >> and
    // has a blank before it, selects standard error.
    EXPECT_EQ(parsed.words, (std::vector<std::string>{"prog", "a2", "2"}));
    EXPECT_EQ(parsed.output.value_or(""), "out");
    EXPECT_EQ(parsed.errors.value_or(""), "err");
    EXPECT_TRUE(parsed.errors_append);
}

// The program is a shell script under a DOS name. Its pwd output shows that the DOS current
// directory, C:\WORK, becomes the working directory of the host process, and its exit code 3 must
// come back both from run() and from DOS.
TEST(Command, ProgramsOnDrivesRunWithTheirOutputOnScreenAndTheirExitCodeKept)
{
    pc_test::Machine m;
    write_file(m.c() + "/FAIL.COM", "#!/bin/sh\necho failing in $(pwd)\nexit 3\n");
    ::chmod((m.c() + "/FAIL.COM").c_str(), 0755);
    std::filesystem::create_directories(m.c() + "/WORK");
    ASSERT_EQ(m.dos().change_dir("C:\\WORK"), pc::Error::none);

    EXPECT_EQ(m.pc->command().run("c:\\fail"), 3);
    pc::Regs r;
    // Function 4Dh returns the exit code of the last program in AL, which is how a DOS parent asks
    // for it after starting a child.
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
    // NUL is a device in whatever directory it is named, so the redirection must not leave a file
    // of that name in C:\WORK.
    EXPECT_FALSE(file_exists(m.c() + "/WORK/NUL"));

    const auto& lines = m.pc->transcript().lines();
    // One line per run: the program that ran, the name that was not found and the silenced echo.
    // The check is fatal because the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "run c:\\fail => " + m.c() + "/FAIL.COM => exit 3");
    EXPECT_EQ(lines[1], "run NOSUCHPROGRAM => not found => exit 1");
}

TEST(Command, BuiltInCopyAndDelWorkWithWildcardsAndCdNeedsNoBlank)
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
    // C:\DEST was a directory and took the files under their own names; this target does not
    // exist, so it names the new file, stored in capitals.
    EXPECT_EQ(cmd.run("copy a:\\one.txt c:\\dest\\renamed.dat"), 0);
    EXPECT_EQ(read_file(m.c() + "/DEST/RENAMED.DAT"), "1");
    // A source that matches nothing is a failure with code 1. The same holds for del below, once
    // its first run has removed both .TXT files.
    EXPECT_EQ(cmd.run("copy A:\\NONE.TXT C:\\DEST"), 1);

    EXPECT_EQ(cmd.run("del C:\\DEST\\*.TXT"), 0);
    EXPECT_FALSE(file_exists(m.c() + "/DEST/ONE.TXT"));
    EXPECT_TRUE(file_exists(m.c() + "/DEST/RENAMED.DAT"));
    EXPECT_EQ(cmd.run("del C:\\DEST\\*.TXT"), 1);
    EXPECT_EQ(cmd.run("erase c:\\dest\\renamed.dat"), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m.c() + "/DEST"));

    EXPECT_EQ(cmd.run("cd C:\\DEST"), 0);
    EXPECT_EQ(cmd.run("cd.."), 0);
    EXPECT_EQ(m.dos().current_path(), "C:\\");
    EXPECT_EQ(cmd.run("cd C:\\DEST"), 0);
    EXPECT_EQ(cmd.run("cd\\"), 0);
    EXPECT_EQ(m.dos().current_path(), "C:\\");
}

// The source has 100000 bytes and the limit is 40000, so the copy fails after part of the target
// may have been written. The command must then return 1, blame the disk space and remove the
// unfinished target.
TEST(Command, ACopyThatCannotBeWrittenWholeFailsAndLeavesNoPart)
{
    pc_test::Machine m;
    write_file(m.c() + "/BIG.DAT", std::string(100000, 'b'));
    // A file size limit stands in for a full disk: a write past it fails.
    rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which by default ends the process, here the whole
    // test program. With the signal ignored, the write fails with EFBIG instead, and the copy can
    // handle that.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit goes down. The hard limit stays as it was, so an ordinary process may
    // raise the soft one again afterwards.
    small.rlim_cur = 40000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = m.pc->command().run("copy C:\\BIG.DAT C:\\OUT.DAT");
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The limit and the signal's handling apply to the whole process, so both are put back before
    // the results are checked, and later tests are not bound by them.
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(file_exists(m.c() + "/OUT.DAT"));
    EXPECT_NE(pc::screen_text(*m.pc).find("Insufficient disk space"), std::string::npos);
}

TEST(Command, TypeShowsAFileOfManyBlocksWholeUpToItsCtrlZ)
{
    pc_test::Machine m;
    // Longer than one read, so the blocks must join without a gap.
    const std::string text = std::string(5000, 'x') + "END\r\n";
    // Ctrl-Z, 1Ah, ends a DOS text, so the output is the 5005 bytes before it, without the mark.
    // The mark is a literal of its own because a hex escape takes in the hex digits that follow:
    // joined to AFTER it would swallow the A and the F.
    write_file(m.c() + "/LONG.TXT", text + "\x1A" + "AFTER\r\n");
    EXPECT_EQ(m.pc->command().run("type C:\\LONG.TXT >C:\\OUT.TXT"), 0);
    EXPECT_EQ(read_file(m.c() + "/OUT.TXT"), text);
}

// This test puts no COMMAND.COM on the drive: EXEC of that name must reach the interpreter, which
// runs what follows /C. Segment 2000h holds the data of the call, with the program name at 0, the
// command tail at 100h and the parameter block at 200h.
TEST(Command, DosExecOfTheCommandInterpreterRunsItsLine)
{
    pc_test::Machine m;
    pc::Memory& mem = m.pc->memory();
    mem.write_asciiz(pc::FarPtr{0x2000, 0}, "C:\\COMMAND.COM");
    std::string tail = " /C md C:\\MADE\r";
    // A DOS command tail is a length byte, the text and a carriage return that the length leaves
    // out. The string has 15 characters with its return, so the byte is 14.
    mem.set_byte(pc::FarPtr{0x2000, 0x100}, static_cast<std::uint8_t>(tail.size() - 1));
    mem.write(pc::FarPtr{0x2000, 0x101}, tail);
    // The first word of the block is the environment segment; the far pointer to the command tail
    // follows at offset 2, hence 202h.
    mem.set_far_ptr(pc::FarPtr{0x2000, 0x202}, pc::FarPtr{0x2000, 0x100}); // parameter block
    pc::Regs r;
    // Function 4B00h loads and runs a program: DS:DX points to its name and ES:BX to the parameter
    // block.
    r.ax = 0x4B00;
    r.ds = 0x2000;
    r.dx = 0;
    r.es = 0x2000;
    r.bx = 0x200;
    m.pc->intr(0x21, r);
    EXPECT_FALSE(r.carry);
    EXPECT_TRUE(std::filesystem::is_directory(m.c() + "/MADE"));
}

// The directory counts before the extension: C:\BIN\HELLO.BAT wins over D:\TOOLS\HELLO.COM because
// C:\BIN comes first in PATH. Within one directory .COM comes before .EXE and .EXE before .BAT.
// The steps go from the last choice to the first, so the files of earlier steps stay as rivals.
TEST(Command, ProgramsAreFoundInTheCurrentDirectoryThenAlongTheDosPathInDosOrder)
{
    pc_test::Machine m;
    pc_test::set_dos_environment(*m.pc, {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\BIN;D:\\TOOLS"});
    for (const auto& dir : {"/WORK", "/BIN"})
        std::filesystem::create_directories(m.c() + dir);
    std::filesystem::create_directories(m.d() + "/TOOLS");
    ASSERT_EQ(m.dos().change_dir("C:\\WORK"), pc::Error::none);
    auto& cmd = m.pc->command();

    // Each step adds a file that now comes first.
    struct Step {
        std::string add;   // host file to create
        std::string found; // what "hello" runs then
    } steps[] = {
        {m.d() + "/TOOLS/HELLO.BAT", m.d() + "/TOOLS/HELLO.BAT"},
        {m.d() + "/TOOLS/HELLO.EXE", m.d() + "/TOOLS/HELLO.EXE"},
        {m.d() + "/TOOLS/HELLO.COM", m.d() + "/TOOLS/HELLO.COM"},
        {m.c() + "/BIN/HELLO.BAT", m.c() + "/BIN/HELLO.BAT"},
        {m.c() + "/WORK/HELLO.BAT", m.c() + "/WORK/HELLO.BAT"},
    };
    EXPECT_FALSE(cmd.find_program("hello"));
    for (const auto& step : steps) {
        pc_test::put_program(step.add, "echo ran\n");
        EXPECT_EQ(cmd.find_program("hello").value_or("").string(), step.found) << step.add;
    }
    // A directory in the word means that directory only; an extension
    // means that file only.
    EXPECT_EQ(cmd.find_program("D:\\TOOLS\\HELLO").value_or("").string(), m.d() + "/TOOLS/HELLO.COM");
    // The HELLO.BAT files in C:\WORK and C:\BIN are passed over on the way, although their
    // directories come first.
    EXPECT_EQ(cmd.find_program("hello.exe").value_or("").string(), m.d() + "/TOOLS/HELLO.EXE");
    // The root of C: has no HELLO, and those in C:\WORK and along the path must not be taken
    // instead.
    EXPECT_FALSE(cmd.find_program("C:\\HELLO"));

    // Found along the path, the program runs in the current directory.
    pc_test::put_program(m.d() + "/TOOLS/WHERE.EXE", "pwd\n");
    EXPECT_EQ(cmd.run("where >C:\\WHERE.TXT"), 0);
    EXPECT_EQ(read_file(m.c() + "/WHERE.TXT"), m.c() + "/WORK\n");
}

// The program prints its own environment and the number of bytes on its standard input, so the
// file shows what it was given. INSTALLER_ names are held back whichever side they come from: one
// is set in the DOS environment, another on the host.
TEST(Command, AProgramGetsTheDosEnvironmentAndNoTerminal)
{
    pc_test::Machine m;
    pc_test::set_dos_environment(*m.pc, {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\;D:\\TOOLS;E:\\GONE",
                                         "PROMPT=$p$g", "INSTALLER_SCRIPT=dos.script"});
    std::filesystem::create_directories(m.d() + "/TOOLS");
    ::setenv("INSTALLER_TRANSCRIPT", "host.log", 1);
    ::setenv("COMMAND_TEST_HOST_ONLY", "1", 1);
    pc_test::put_program(m.c() + "/SHOWENV.COM", "env | sort; echo stdin=$(wc -c)\n");

    EXPECT_EQ(m.pc->command().run("showenv >C:\\ENV.TXT"), 0);
    ::unsetenv("INSTALLER_TRANSCRIPT");
    ::unsetenv("COMMAND_TEST_HOST_ONLY");
    std::string env = read_file(m.c() + "/ENV.TXT");
    const char* host_path = std::getenv("PATH");
    // The program's PATH is the host's own, or a default if there is none, followed by the DOS
    // directories as host paths. E:\GONE is left out: the newline that ends the wanted text shows
    // that nothing stands after D:\TOOLS.
    std::string path = "PATH=" + std::string(host_path ? host_path : "/usr/bin:/bin") + ":" + m.c() + ":" +
                       m.d() + "/TOOLS\n";
    // stdin=0 means that wc met the end of its input at once, so a program that reads cannot wait
    // for keys from a terminal.
    for (const std::string& wanted : {std::string("COMSPEC=C:\\COMMAND.COM\n"), std::string("PROMPT=$p$g\n"), path,
                                      std::string("stdin=0\n")})
        EXPECT_NE(env.find(wanted), std::string::npos) << wanted << "\n" << env;
    for (const char* unwanted : {"INSTALLER_", "COMMAND_TEST_HOST_ONLY"})
        EXPECT_EQ(env.find(unwanted), std::string::npos) << unwanted << "\n" << env;
}

// With >NUL the complaint vanishes too, and >C:\LOG.TXT takes both lines in the order they were
// written. A 2> parts the two: with 2>nul alone the normal line still reaches the screen.
TEST(Command, StandardErrorFollowsTheOutputUnlessRedirectedOnItsOwn)
{
    struct Case {
        std::string line;
        // An empty screen text means that nothing is checked there, but log and errors are
        // compared in every case, and a file that does not exist counts as empty.
        std::string screen_has, screen_lacks, log, errors;
    } cases[] = {
        {"complain", "complaint", "", "", ""},
        {"complain >NUL", "", "complaint", "", ""},
        {"complain >C:\\LOG.TXT", "", "complaint", "normal\ncomplaint\n", ""},
        {"complain >NUL 2>C:\\ERR.TXT", "", "complaint", "", "complaint\n"},
        {"complain 2>nul", "normal", "complaint", "", ""},
        {"complain >C:\\LOG.TXT 2>&1", "", "complaint", "normal\ncomplaint\n", ""},
    };
    for (const auto& c : cases) {
        pc_test::Machine m;
        pc_test::put_program(m.c() + "/COMPLAIN.EXE", "echo normal; echo complaint >&2\n");
        m.pc->command().run(c.line);
        std::string screen = pc::screen_text(*m.pc);
        if (!c.screen_has.empty()) {
            EXPECT_NE(screen.find(c.screen_has), std::string::npos) << c.line << "\n" << screen;
        }
        if (!c.screen_lacks.empty()) {
            EXPECT_EQ(screen.find(c.screen_lacks), std::string::npos) << c.line << "\n" << screen;
        }
        EXPECT_EQ(file_exists(m.c() + "/LOG.TXT") ? read_file(m.c() + "/LOG.TXT") : "", c.log) << c.line;
        EXPECT_EQ(file_exists(m.c() + "/ERR.TXT") ? read_file(m.c() + "/ERR.TXT") : "", c.errors) << c.line;
    }
}

// Quotes mean nothing to the interpreter, so 'x y' is the two words 'x and y', and the program
// counts 2 arguments. The transcript quotes them as for a shell, where a quote inside a quoted
// word is written '\''. 2>&1 adds nothing to the line, as errors follow the output anyway.
TEST(Command, TheTranscriptShowsWhereAProgramsHandlesGoAndARunThatCouldNotStart)
{
    struct Case {
        std::string line;
        int code;
        std::string shown; // after the program's host path; C/ for C:'s folder
        std::string screen_has;
    } cases[] = {
        {"show a b >C:\\OUT.TXT 2>>C:\\ERR.TXT <C:\\IN.TXT", 0, " a b > C/OUT.TXT 2>> C/ERR.TXT < C/IN.TXT", ""},
        {"show >>nul 2>&1", 0, " >> /dev/null", ""},
        {"show 'x y' <nul", 0, " ''\\''x' 'y'\\''' < /dev/null", "ran with 2 arguments"},
        {"show >Q:\\OUT.TXT", 1, " > ''", "File not found"},
        {"show <C:\\NONE.TXT", 1, " < C/NONE.TXT", "Cannot run SHOW.COM: No such file or directory"},
    };
    for (const auto& c : cases) {
        pc_test::Machine m;
        pc_test::put_program(m.c() + "/SHOW.COM", "cat; echo ran with $# arguments\n");
        write_file(m.c() + "/IN.TXT", "text\n");
        EXPECT_EQ(m.pc->command().run(c.line), c.code) << c.line;
        // The search goes on after each replacement: the folder's own name
        // may hold "C/" (a temporary name ending in C), which must not be
        // replaced again.
        std::string shown = c.shown;
        const std::string c_folder = m.c() + "/";
        for (auto at = shown.find("C/"); at != std::string::npos; at = shown.find("C/", at + c_folder.size()))
            shown.replace(at, 2, c_folder);
        ASSERT_EQ(m.pc->transcript().lines().size(), 1u) << c.line;
        // A run that could not start still leaves its one line, with the redirection it asked for
        // and exit 1. For Q:, which is no drive here, the target is shown as an empty name.
        EXPECT_EQ(m.pc->transcript().lines()[0],
                  "run " + c.line + " => " + m.c() + "/SHOW.COM" + shown + " => exit " + std::to_string(c.code));
        if (!c.screen_has.empty()) {
            std::string screen = pc::screen_text(*m.pc);
            EXPECT_NE(screen.find(c.screen_has), std::string::npos) << c.line << "\n" << screen;
        }
    }
}
